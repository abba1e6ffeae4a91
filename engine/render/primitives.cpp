/*
 * Builds meshes for simple shapes entirely in code. Each shape function fills its own local
 * builder with vertices and triangle indices, then turns it into a shared mesh, so calls share no
 * state and each returns a new mesh. Flat shapes are made of four-corner faces, while round ones
 * sweep an angle around the y axis and join neighbouring columns by index arithmetic. That
 * arithmetic depends on the exact order in which vertices were added. All triangles are wound
 * clockwise as seen from the side their normals point to.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/math/mathf.h"

namespace engine::primitives {
namespace {

struct Builder {
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<uint32_t> idx;

  // Grows the three vertex arrays together, so one index addresses position, normal and texture
  // coordinate alike. The returned index is what the triangle lists refer to.
  uint32_t Add(Vec3 p, Vec3 normal, Vec2 t) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(t);
    return static_cast<uint32_t>(v.size() - 1);
  }
  /// Quad a-b-c-d, clockwise as seen from its front.
  void QuadFace(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Both triangles share the diagonal a-c and keep the winding of the quad.
    idx.insert(idx.end(), {a, b, c, a, c, d});
  }
  // Moves the arrays into the mesh, so it must be the last call on a builder. A 16-bit index
  // reaches vertex 65535 at most, which bounds how finely a shape can be divided under the default
  // format.
  MeshPtr Build(const char* name, IndexFormat format = IndexFormat::UInt16) {
    auto m = std::make_shared<Mesh>(format);
    m->name = name;
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(idx));
    return m;
  }
};

}  // namespace

MeshPtr Cube() {
  Builder b;
  // Each face: normal, and two axes u (right) and w (up) as seen from outside, so that
  // u x w ... the corners go clockwise seen from the front: (-u-w), (-u+w), (+u+w), (+u-w).
  struct Face {
    Vec3 n, u, w;
  };
  // In every row u x w equals -n; a new or edited row must keep this or its face turns inside out.
  // Corners are not shared between faces, giving 24 vertices, because each face needs its own
  // normal.
  const Face faces[] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Face& f : faces) {
    const Vec3 c = f.n * 0.5f;
    const uint32_t a = b.Add(c - f.u * 0.5f - f.w * 0.5f, f.n, {0, 0});
    const uint32_t bb = b.Add(c - f.u * 0.5f + f.w * 0.5f, f.n, {0, 1});
    const uint32_t cc = b.Add(c + f.u * 0.5f + f.w * 0.5f, f.n, {1, 1});
    const uint32_t d = b.Add(c + f.u * 0.5f - f.w * 0.5f, f.n, {1, 0});
    b.QuadFace(a, bb, cc, d);
  }
  return b.Build("Cube");
}

MeshPtr Sphere(int segments, int rings) {
  // Fewer than 3 segments or 2 rings would enclose no volume.
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  Builder b;
  for (int r = 0; r <= rings; ++r) {
    const float theta = mathf::kPi * static_cast<float>(r) / static_cast<float>(rings);
    // The last column repeats the first position with u = 1 instead of 0, so the texture does not
    // run backwards across the seam. The defaults give 17 rows of 25 vertices, 425 in all.
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * mathf::kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                   std::sin(theta) * std::sin(phi)};
      b.Add(n * 0.5f, n,
            {static_cast<float>(s) / static_cast<float>(segments),
             1.0f - static_cast<float>(r) / static_cast<float>(rings)});
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // Row r + 1 lies below row r. At each pole a whole row shares one point, so one triangle of
      // each pair there has no area.
      const uint32_t a = r * row + s, c = a + row;
      // a (top, phi), a+1 (top, phi+), c (below, phi), c+1: clockwise from outside.
      b.idx.insert(b.idx.end(), {a, a + 1, c + 1, a, c + 1, c});
    }
  }
  return b.Build("Sphere");
}

MeshPtr Quad() {
  Builder b;
  const Vec3 n{0, 0, -1};
  const uint32_t a = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
  const uint32_t bb = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
  const uint32_t c = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
  const uint32_t d = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
  b.QuadFace(a, bb, c, d);
  return b.Build("Quad");
}

MeshPtr Plane() {
  Builder b;
  const Vec3 n{0, 1, 0};
  const uint32_t a = b.Add({-5, 0, -5}, n, {0, 0});
  const uint32_t bb = b.Add({-5, 0, 5}, n, {0, 1});
  const uint32_t c = b.Add({5, 0, 5}, n, {1, 1});
  const uint32_t d = b.Add({5, 0, -5}, n, {1, 0});
  b.QuadFace(a, bb, c, d);
  return b.Build("Plane");
}

MeshPtr Cylinder(int segments) {
  segments = std::max(segments, 3);
  Builder b;
  // Side vertices go in as top, bottom pairs, so column s starts at index 2s. This holds only
  // while they are the first vertices added.
  for (int s = 0; s <= segments; ++s) {
    const float phi = 2.0f * mathf::kPi * static_cast<float>(s) / static_cast<float>(segments);
    const Vec3 n{std::cos(phi), 0, std::sin(phi)};
    const float u = static_cast<float>(s) / static_cast<float>(segments);
    b.Add(n * 0.5f + Vec3{0, 1, 0}, n, {u, 1});
    b.Add(n * 0.5f - Vec3{0, 1, 0}, n, {u, 0});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    const uint32_t top = s * 2, bottom = top + 1, nextTop = top + 2, nextBottom = top + 3;
    b.idx.insert(b.idx.end(), {bottom, top, nextTop, bottom, nextTop, nextBottom});
  }
  // The caps repeat the rim positions because their normals point along y, not outwards. With 24
  // segments the sides take indices 0 to 49, and the cap centres are 50 and 76.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap == 0 ? 1.0f : -1.0f;
    const Vec3 n{0, y, 0};
    const uint32_t centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * mathf::kPi * static_cast<float>(s) / static_cast<float>(segments);
      b.Add({std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f}, n,
            {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t p = centre + 1 + s;
      // Seen from above and from below, the same rim runs in opposite directions, so the two caps
      // need opposite index orders.
      if (cap == 0)
        b.idx.insert(b.idx.end(), {centre, p + 1, p});
      else
        b.idx.insert(b.idx.end(), {centre, p, p + 1});
    }
  }
  return b.Build("Cylinder");
}

MeshPtr Funnel(float bottom, float top, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  Builder b;
  // Sideways growth per unit of height; the floor avoids dividing by zero for a flat funnel.
  const float slope = (top - bottom) / std::max(height, 1e-4f);
  for (int r = 0; r <= rings; ++r) {
    const float t = static_cast<float>(r) / static_cast<float>(rings);
    const float radius = bottom + (top - bottom) * t;
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * mathf::kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 out{std::cos(phi), 0, std::sin(phi)};
      // Tilting by -slope makes the normal perpendicular to the wall. With bottom 0.5, top 1.5 and
      // height 2, slope is 0.5 and the normal is about 0.89 outwards and 0.45 down.
      const Vec3 n = (out + Vec3{0, -slope, 0}).Normalized();
      b.Add(out * radius + Vec3{0, height * t, 0}, n,
            {static_cast<float>(s) / static_cast<float>(segments), t});
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, c = a + row;
      // Rows climb here, unlike the sphere's, so the index order is mirrored to keep the outside
      // in front.
      b.idx.insert(b.idx.end(), {a, c, c + 1, a, c + 1, a + 1});
    }
  return b.Build("Funnel");
}

MeshPtr ByName(std::string_view name) {
  std::string lower(name);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char may hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "cube") return Cube();
  if (lower == "sphere") return Sphere();
  if (lower == "quad") return Quad();
  if (lower == "plane") return Plane();
  if (lower == "cylinder") return Cylinder();
  return nullptr;
}

}  // namespace engine::primitives
