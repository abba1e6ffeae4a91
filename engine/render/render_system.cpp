/*
 * Render() picks a camera, BuildFrame() empties the frame and refills it from the settings, lights
 * and enabled renderers, SortForDrawing() orders it, and the backend draws it. Meshes and particle
 * systems outside the view are dropped; lines and trails become camera-facing triangles without
 * that test. The frame holds raw pointers to meshes and materials, so these must outlive the
 * drawing. The frame and the scratch vectors are members so that their capacity carries over to
 * the next frame.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_settings.h"
#include "engine/render/screen.h"
#include "engine/render/screenshot.h"
#include "engine/render/stable_sort.h"
#include "engine/render/trail_renderer.h"

namespace engine {
namespace {

/// The six planes of a view-projection matrix, each (normal, distance) with the inside
/// where dot(normal, p) + distance >= 0.
struct Frustum {
  std::array<Vec4, 6> planes;

  explicit Frustum(const Mat4& vp) {
    // The matrix is indexed [column][row], so a row is gathered from all four columns.
    const auto row = [&](int r) { return Vec4{vp.m[0][r], vp.m[1][r], vp.m[2][r], vp.m[3][r]}; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const auto add = [](Vec4 a, Vec4 b) {
      return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    };
    const auto sub = [](Vec4 a, Vec4 b) {
      return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    };
    // A point is inside in x when -w <= x <= w in clip space. The left plane is therefore w + x >=
    // 0, row 3 plus row 0, and the right one row 3 minus row 0; y and z follow the same way. The
    // planes stay unnormalised, which is enough for a test that only compares signs and equally
    // scaled lengths.
    planes = {add(r3, r0), sub(r3, r0), add(r3, r1), sub(r3, r1), add(r3, r2), sub(r3, r2)};
  }
  bool Visible(const Bounds& b) const {
    for (const Vec4& p : planes) {
      // r is the box's reach along the plane normal. For the plane (1, 0, 0, 5) and extents of 1,
      // r is 1: a centre at x = -5.5 gives -0.5, not below -1, and is kept, while x = -7 gives -2
      // and is culled. A box outside near a frustum corner can still pass.
      const float r = b.extents.x * std::fabs(p.x) + b.extents.y * std::fabs(p.y) +
                      b.extents.z * std::fabs(p.z);
      if (p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w < -r) return false;
    }
    return true;
  }
};

// The registry is shared by the whole process, so components of other engines have to be filtered
// out here.
bool BelongsTo(const Component& c, const Engine& engine) {
  return &c.GetEngine() == &engine && c.IsActiveAndEnabled();
}

}  // namespace

// A null backend pointer is replaced at once, so the methods can dereference _backend without a
// check.
RenderSystem::RenderSystem(Engine& engine, std::unique_ptr<RenderBackend> backend)
    : _engine(engine), _backend(backend ? std::move(backend) : CreateNullBackend()) {}

RenderSystem::~RenderSystem() = default;

RenderSystem* RenderSystem::Install(Engine& engine, std::unique_ptr<RenderBackend> backend) {
  return engine.AddSystem(std::make_unique<RenderSystem>(engine, std::move(backend)));
}

void RenderSystem::OnDraw() {
  Render();
}

void RenderSystem::Render() {
  const Camera* camera = nullptr;
  for (Camera* c : RenderRegistry::Get().cameras) {
    if (!BelongsTo(*c, _engine)) continue;
    // The first active camera tagged MainCamera wins whatever its depth. Otherwise the greatest
    // depth wins and a tie keeps the earlier one: depths 0, 2, 2 choose the second camera.
    if (c->CompareTag("MainCamera")) {
      camera = c;
      break;
    }
    if (!camera || c->depth > camera->depth) camera = c;
  }
  BuildFrame(camera, _frame);
  SortForDrawing(_frame);
  _backend->Render(_frame);
}

bool RenderSystem::Screenshot(const std::string& path, std::string& error) {
  return SaveScreenshot(*_backend, path, error);
}

void RenderSystem::BuildFrame(const Camera* camera, RenderFrame& frame) {
  frame.Clear();
  frame.width = Screen::Width();
  frame.height = Screen::Height();
  frame.renderScale = RenderSettings::RenderScale();
  frame.hdr = RenderSettings::Hdr();
  frame.shadows = RenderSettings::Shadows();
  frame.shadowDistance = RenderSettings::ShadowDistance();
  frame.ambientSky = RenderSettings::AmbientSky();
  frame.ambientGround = RenderSettings::AmbientGround();
  frame.time = static_cast<float>(_engine.GetClock().GameTime());
  // The frame is reused, so the previous view must be reset; the lists are already empty from
  // Clear().
  if (!camera) {
    frame.view = RenderView{};
    frame.view.clearColor = Color::Black();
    return;
  }
  const Transform& ct = camera->GetTransform();
  frame.view.view = camera->ViewMatrix();
  frame.view.projection = camera->ProjectionMatrix();
  frame.view.position = ct.GetPosition();
  frame.view.forward = ct.Forward();
  frame.view.clearColor = camera->backgroundColor;
  const Vec3 camPos = frame.view.position;
  const Vec3 camFwd = frame.view.forward;
  // Projection times view takes world positions to clip space, so the planes come out in world
  // space, like the bounds tested against them.
  const Frustum frustum(frame.view.projection * frame.view.view);

  // Directional lights first, then the point lights nearest the camera.
  for (Light* l : RenderRegistry::Get().lights)
    if (BelongsTo(*l, _engine) && l->intensity > 0.0f) frame.lights.push_back(l->Data());
  // The sort is stable so that lights of one type at equal distance keep their registry order.
  StableSort(frame.lights, [&](const LightData& a, const LightData& b) {
    if (a.type != b.type) return a.type == LightType::Directional;
    return Vec3::Distance(a.position, camPos) < Vec3::Distance(b.position, camPos);
  });

  // Room for every renderer that may be enabled (the registry makes room ahead for broken
  // pieces), every particle system that may draw and every particle they can hold: a frame
  // drawing more than any before then allocates nothing.
  std::vector<Renderer*>& enabled = RenderRegistry::Get().Renderers();
  const size_t renderers = enabled.capacity();
  // Both lists get room for all renderers, since each mesh may land in either one depending on its
  // material.
  if (frame.opaque.capacity() < renderers) frame.opaque.reserve(renderers);
  if (frame.transparent.capacity() < renderers) frame.transparent.reserve(renderers);
  frame.ReserveParticles(ParticleSystem::EnabledRoom(), ParticleSystem::ParticleRoomOfAll());
  for (Renderer* r : enabled) {
    if (!BelongsTo(*r, _engine)) continue;
    const Material* material = &r->DrawMaterial();
    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      const Mesh* mesh = mr->GetMesh();
      if (!mesh || mesh->Triangles().empty()) continue;
      const Mat4& model = mr->GetTransform().GetLocalToWorldMatrix();
      const Bounds world = mesh->GetBounds().Transformed(model);
      if (!frustum.Visible(world)) continue;
      MeshDraw d{mesh, material, model, Vec3::Dot(world.center - camPos, camFwd)};
      (material->Transparent() ? frame.transparent : frame.opaque).push_back(d);
    } else if (auto* ps = dynamic_cast<ParticleSystem*>(r)) {
      if (ps->ParticleCount() == 0) continue;
      const Bounds b = ps->GetBounds();
      if (!frustum.Visible(b)) continue;
      // AppendInstances must run between the begin and end calls, which measure the batch by the
      // list's size: with 40 instances present and 25 appended, first is 40 and count is 25. The
      // reference stays valid because no other batch begins meanwhile.
      ParticleBatch& batch = frame.BeginParticleBatch();
      batch.material = material;
      batch.viewDepth = Vec3::Dot(b.center - camPos, camFwd);
      ps->AppendInstances(frame.particleInstances);
      frame.EndParticleBatch(batch);
    } else if (auto* line = dynamic_cast<LineRenderer*>(r)) {
      line->WorldPoints(_points);
      // Two points are the least that make a segment, and they keep the division by n - 1 below
      // from being by zero.
      if (_points.size() < 2) continue;
      const size_t n = _points.size();
      _widths.resize(n);
      _colors.resize(n);
      for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        _widths[i] = mathf::LerpUnclamped(line->startWidth, line->endWidth, t);
        _colors[i] = Color::Lerp(line->startColor, line->endColor, t);
      }
      AddRibbon(_points, _widths, _colors, line->loop, material, camPos, frame);
    } else if (auto* trail = dynamic_cast<TrailRenderer*>(r)) {
      const auto& pts = trail->Points();
      if (pts.size() < 1) continue;
      // Oldest point first; the head follows the object itself.
      _points.clear();
      for (const auto& p : pts)
        _points.push_back(p.position);
      const Vec3 head = trail->GetTransform().GetPosition();
      // A head equal to the newest point is left out, as it would add a segment of no length.
      if (_points.back() != head) _points.push_back(head);
      if (_points.size() < 2) continue;
      const size_t n = _points.size();
      _widths.resize(n);
      _colors.resize(n);
      for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);  // 0 oldest
        // Index 0 is the oldest point, so the blend runs from end to start: with startWidth 1 and
        // endWidth 0, three points get widths 0, 0.5 and 1.
        _widths[i] = mathf::LerpUnclamped(trail->endWidth, trail->startWidth, t);
        _colors[i] = Color::Lerp(trail->endColor, trail->startColor, t);
      }
      AddRibbon(_points, _widths, _colors, false, material, camPos, frame);
    }
  }
}

void RenderSystem::AddRibbon(const std::vector<Vec3>& points, const std::vector<float>& widths,
                             const std::vector<Color>& colors, bool loop, const Material* material,
                             const Vec3& cameraPos, RenderFrame& frame) {
  const size_t n = points.size();
  // Needs at least two points, as both callers ensure; n - 1 would wrap around for none. Four
  // points give 3 segments and 18 vertices, or 4 and 24 when looped.
  const size_t segments = loop ? n : n - 1;
  RibbonBatch& batch = frame.AddRibbonBatch(segments * 6);
  batch.material = material;
  // The offset at a point depends on its neighbours, not on the segment being built, so adjoining
  // segments share the same edge there and leave no gap. The ends of an open ribbon use their
  // single neighbour.
  const auto sideAt = [&](size_t i) {
    const Vec3 prev = points[i == 0 ? (loop ? n - 1 : 0) : i - 1];
    const Vec3 next = points[i + 1 >= n ? (loop ? 0 : n - 1) : i + 1];
    Vec3 tangent = (next - prev).Normalized();
    // The neighbours coincide in a loop of two points, for example, which leaves no direction.
    if (tangent.SqrLength() == 0.0f) tangent = Vec3::Right();
    const Vec3 toCamera = (cameraPos - points[i]).Normalized();
    Vec3 side = Vec3::Cross(tangent, toCamera).Normalized();
    // A ribbon seen exactly end-on has its tangent parallel to the view, so the cross product
    // vanishes.
    if (side.SqrLength() == 0.0f) side = Vec3::Up();
    return side * (widths[i] * 0.5f);
  };
  for (size_t s = 0; s < segments; ++s) {
    const size_t a = s, b = (s + 1) % n;
    const Vec3 sa = sideAt(a), sb = sideAt(b);
    const RibbonVertex a0{points[a] - sa, colors[a]}, a1{points[a] + sa, colors[a]};
    const RibbonVertex b0{points[b] - sb, colors[b]}, b1{points[b] + sb, colors[b]};
    batch.vertices.insert(batch.vertices.end(), {a0, a1, b1, a0, b1, b0});
  }
}

}  // namespace engine
