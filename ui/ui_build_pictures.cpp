#include "ui/ui_build_pictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/quat.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"

namespace Brakkon::ui {

namespace {

struct Triangle {
  engine::Vec3 a, b, c;  // view space: x right, y up, z away from the viewer
  engine::Color colour;
};

/// Shown in the template as it is copied: the object and every parent up to the root are
/// switched on (the root itself, a template, never is).
bool Shown(const engine::SceneObject& object, const engine::SceneObject& root) {
  for (const engine::Transform* t = &object.GetTransform(); t && &t->GetSceneObject() != &root;
       t = t->GetParent())
    if (!t->GetSceneObject().IsActiveSelf()) return false;
  return true;
}

/// A unit cube about the origin, for meshes made only when a copy starts (glass panes take
/// their geometry from their scale then): the template shows as the box it will fill.
const std::vector<engine::Vec3>& UnitCube() {
  static const std::vector<engine::Vec3> corners = [] {
    std::vector<engine::Vec3> c;
    for (int i = 0; i < 8; ++i)
      c.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    return c;
  }();
  return corners;
}
const std::vector<uint32_t>& UnitCubeTriangles() {
  static const std::vector<uint32_t> indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5,
                                                0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6,
                                                0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  return indices;
}

float Edge(float ax, float ay, float bx, float by, float px, float py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

engine::SpritePtr PalettePicture(const engine::SceneObject& templateRoot, const std::string& name) {
  // A three-quarter view: turned 30 degrees and looking 20 degrees down.
  const engine::Quat view = engine::Quat::Euler(20, -30, 0);
  // The root's own scale stays in the drawing: some templates are sized by it (glass panes).
  const engine::Transform& root = templateRoot.GetTransform();
  const engine::Mat4 worldToRoot =
      engine::Mat4::TRS(root.GetPosition(), root.GetRotation(), engine::Vec3::One()).Inverse();

  std::vector<engine::MeshRenderer*> renderers;
  templateRoot.GetComponentsInChildren(renderers, true);
  std::vector<Triangle> triangles;
  for (engine::MeshRenderer* renderer : renderers) {
    const engine::SceneObject& object = renderer->GetSceneObject();
    const engine::MeshFilter* filter = object.GetComponent<engine::MeshFilter>();
    if (!filter || !Shown(object, templateRoot)) continue;
    const bool made = filter->sharedMesh && !filter->sharedMesh->Triangles().empty();
    const engine::Mat4 toRoot = worldToRoot * object.GetTransform().GetLocalToWorldMatrix();
    const engine::Color colour = renderer->DrawMaterial().GetMainColor();
    const auto& v = made ? filter->sharedMesh->Vertices() : UnitCube();
    const auto& indices = made ? filter->sharedMesh->Triangles() : UnitCubeTriangles();
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
      if (indices[i] >= v.size() || indices[i + 1] >= v.size() || indices[i + 2] >= v.size())
        continue;
      Triangle t;
      t.a = view * toRoot.MultiplyPoint3x4(v[indices[i]]);
      t.b = view * toRoot.MultiplyPoint3x4(v[indices[i + 1]]);
      t.c = view * toRoot.MultiplyPoint3x4(v[indices[i + 2]]);
      t.colour = colour;
      triangles.push_back(t);
    }
  }
  if (triangles.empty()) return engine::Sprites::Find("Ring");

  // Fit the drawing into the picture with a small margin, keeping its proportions.
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = -minX, maxY = -minX;
  for (const Triangle& t : triangles)
    for (const engine::Vec3& p : {t.a, t.b, t.c}) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
  constexpr int kSize = kPalettePictureSize;
  const float span = std::max({maxX - minX, maxY - minY, 1e-4f});
  const float scale = (kSize - 8) / span;
  const float offsetX = (kSize - (maxX - minX) * scale) * 0.5f;
  const float offsetY = (kSize - (maxY - minY) * scale) * 0.5f;
  auto toPixel = [&](const engine::Vec3& p) {
    return engine::Vec3{offsetX + (p.x - minX) * scale, kSize - (offsetY + (p.y - minY) * scale),
                        p.z};
  };

  std::vector<uint8_t> rgba(static_cast<size_t>(kSize * kSize * 4), 0);
  std::vector<float> depth(static_cast<size_t>(kSize * kSize), std::numeric_limits<float>::max());
  const engine::Vec3 light = engine::Vec3{-0.5f, 0.8f, -0.6f}.Normalized();
  for (const Triangle& t : triangles) {
    // Lit from the face's own normal, whichever way its corners wind.
    engine::Vec3 n = engine::Vec3::Cross(t.b - t.a, t.c - t.a);
    const float length = n.Length();
    if (length < 1e-12f) continue;
    n = n * (1.0f / length);
    if (n.z > 0) n = n * -1.0f;
    const float shade = 0.45f + 0.55f * std::max(0.0f, engine::Vec3::Dot(n, light));
    const engine::Vec3 a = toPixel(t.a), b = toPixel(t.b), c = toPixel(t.c);
    const float area = Edge(a.x, a.y, b.x, b.y, c.x, c.y);
    if (std::fabs(area) < 1e-8f) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(kSize - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(kSize - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float w0 = Edge(b.x, b.y, c.x, c.y, px, py) / area;
        const float w1 = Edge(c.x, c.y, a.x, a.y, px, py) / area;
        const float w2 = 1.0f - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const float z = w0 * a.z + w1 * b.z + w2 * c.z;
        const size_t at = static_cast<size_t>(y * kSize + x);
        if (z >= depth[at]) continue;
        depth[at] = z;
        auto channel = [shade](float v) {
          return static_cast<uint8_t>(std::clamp(v * shade, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        rgba[at * 4 + 0] = channel(t.colour.r);
        rgba[at * 4 + 1] = channel(t.colour.g);
        rgba[at * 4 + 2] = channel(t.colour.b);
        rgba[at * 4 + 3] = 255;
      }
  }
  return std::make_shared<engine::Sprite>("palette:" + name, kSize, kSize, std::move(rgba));
}

}  // namespace Brakkon::ui
