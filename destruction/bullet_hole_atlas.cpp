/*
 * Computes bullet-hole colours by formula and builds a disc mesh to carry them. Sample picks a
 * quarter through PictureAt, then shades by distance and angle from that quarter's centre. Pixels
 * calls Sample once per pixel, while MakeTemplateMesh places its vertices at matching distances
 * within the first quarter. The functions share only constant tables, so they can be called in any
 * order.
 */
#include "destruction/bullet_hole_atlas.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace Brakkon {

namespace {

constexpr int kSegments = 16;
// Ring radii as fractions of the disc radius; the centre vertex is ring 0.
constexpr float kRings[] = {0.18f, 0.4f, 0.7f, 1.0f};

// Each row must keep core < soot < 1, since Sample divides by soot - core and by 1 - soot.
struct Picture {
  float core;  // radius of the black hole
  float soot;  // radius of the scorched ring
  int spokes;  // radial cracks
  float spokeTurn;
  engine::Color tint;
};

// Four variations of one hole, so neighbouring holes do not look stamped.
constexpr Picture kPictures[4] = {
    {0.22f, 0.55f, 0, 0.0f, {0.30f, 0.28f, 0.26f, 1}},
    {0.18f, 0.45f, 5, 0.3f, {0.34f, 0.31f, 0.28f, 1}},
    {0.30f, 0.70f, 3, 1.1f, {0.26f, 0.25f, 0.25f, 1}},
    {0.14f, 0.80f, 7, 0.6f, {0.36f, 0.33f, 0.29f, 1}},
};

// Using floor makes negatives wrap upwards too: -0.25 becomes 0.75.
float Wrap01(float v) {
  return v - std::floor(v);
}

}  // namespace

int BulletHoleAtlas::PictureAt(engine::Vec2 uv) {
  const int a = Wrap01(uv.x) >= 0.5f ? 1 : 0;
  const int b = Wrap01(uv.y) >= 0.5f ? 1 : 0;
  return a + 2 * b;
}

engine::Color BulletHoleAtlas::Sample(engine::Vec2 uv) {
  const Picture& p = kPictures[PictureAt(uv)];
  // Position inside the quarter, -1..1 from its centre.
  const float x = (std::fmod(Wrap01(uv.x), 0.5f) - 0.25f) * 4.0f;
  const float y = (std::fmod(Wrap01(uv.y), 0.5f) - 0.25f) * 4.0f;
  // Reaches about 1.41 in the quarter's corners, hence the clamps on r below.
  const float r = std::sqrt(x * x + y * y);
  const float angle = std::atan2(y, x);
  float crack = 0.0f;
  if (p.spokes > 0) {
    const float s = std::cos(static_cast<float>(p.spokes) * angle + p.spokeTurn);
    // The max drops the negative half of the cosine, which the even power would turn into extra
    // cracks between the wanted ones. The power narrows each lobe to a thin line.
    crack = std::pow(std::max(s, 0.0f), 12.0f) * (1.0f - engine::mathf::Clamp01(r));
  }
  const engine::Color black{0.03f, 0.03f, 0.03f, 1};
  const engine::Color surface{0.62f, 0.6f, 0.57f, 1};
  engine::Color c;
  if (r <= p.core) {
    c = black;
  } else if (r <= p.soot) {
    c = engine::Color::Lerp(black, p.tint, (r - p.core) / (p.soot - p.core));
  } else {
    // At r = 1 this is exactly the surface colour and the crack is zero. The disc's rim vertex at
    // u = 0.5 counts as the neighbouring picture, yet gets the same colour.
    c = engine::Color::Lerp(p.tint, surface,
                            engine::mathf::Clamp01((r - p.soot) / (1.0f - p.soot)));
  }
  c = engine::Color::Lerp(c, black, crack);
  c.a = 1.0f;
  return c;
}

std::vector<uint8_t> BulletHoleAtlas::Pixels(int size) {
  std::vector<uint8_t> out;
  if (size <= 0) return out;
  out.reserve(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      // Samples pixel centres: size 4 gives 0.125, 0.375, 0.625 and 0.875, so an even size never
      // lands on a border between pictures.
      const engine::Vec2 uv{(static_cast<float>(i) + 0.5f) / static_cast<float>(size),
                            (static_cast<float>(j) + 0.5f) / static_cast<float>(size)};
      const engine::Color c = Sample(uv);
      for (float channel : {c.r, c.g, c.b, c.a})
        out.push_back(static_cast<uint8_t>(std::lround(engine::mathf::Clamp01(channel) * 255.0f)));
    }
  return out;
}

engine::MeshPtr BulletHoleAtlas::MakeTemplateMesh(float radius, float lift) {
  std::vector<engine::Vec3> vertices;
  std::vector<engine::Vec2> uvs;
  vertices.push_back({0, 0, lift});
  uvs.push_back({0.25f, 0.25f});
  for (float ring : kRings)
    for (int s = 0; s < kSegments; ++s) {
      const float a = 2.0f * engine::mathf::kPi * static_cast<float>(s) / kSegments;
      const float cx = std::cos(a) * ring;
      const float cy = std::sin(a) * ring;
      vertices.push_back({cx * radius, cy * radius, lift});
      // The first quarter of the atlas: centre (0.25, 0.25), half-width 0.25.
      uvs.push_back({0.25f + 0.25f * cx, 0.25f + 0.25f * cy});
    }
  // Counter-clockwise seen from +z, so the computed normals point out of the surface.
  std::vector<uint32_t> triangles;
  // Ring 0 here is the 0.18 ring, as index 0 belongs to the centre vertex. The modulo closes the
  // circle: ringVertex(0, 16) is vertex 1 again.
  auto ringVertex = [](int ring, int s) {
    return static_cast<uint32_t>(1 + ring * kSegments + (s % kSegments));
  };
  for (int s = 0; s < kSegments; ++s) {
    triangles.insert(triangles.end(), {0u, ringVertex(0, s), ringVertex(0, s + 1)});
  }
  constexpr int kRingCount = static_cast<int>(sizeof(kRings) / sizeof(kRings[0]));
  for (int ring = 0; ring + 1 < kRingCount; ++ring)
    for (int s = 0; s < kSegments; ++s) {
      const uint32_t a = ringVertex(ring, s), b = ringVertex(ring, s + 1);
      const uint32_t c = ringVertex(ring + 1, s), d = ringVertex(ring + 1, s + 1);
      triangles.insert(triangles.end(), {a, c, d, a, d, b});
    }
  auto mesh = std::make_shared<engine::Mesh>(engine::IndexFormat::UInt32);
  mesh->name = "BulletHole";
  mesh->SetVertices(std::move(vertices));
  mesh->SetUVs(std::move(uvs));
  mesh->SetTriangles(std::move(triangles));
  // Needs the positions and triangles set above.
  mesh->RecalculateNormals();
  return mesh;
}

}  // namespace Brakkon
