// The renderer's per-frame work that must not allocate once warm: the stable sort of the
// draw lists and meshes rewritten in place (decals added one by one, re-meshed walls).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/stable_sort.h"
#include "engine/testing/allocation_counter.h"

namespace {

using engine::Mesh;
using engine::Vec3;
using engine::testing::AllocationCounter;

// A key with few values, so that ties are many; the tag tells the original order.
struct Item {
  int key = 0;
  int tag = 0;
};
bool KeyLess(const Item& a, const Item& b) {
  return a.key < b.key;
}

class StableSortTest : public ::testing::TestWithParam<int> {};

TEST_P(StableSortTest, OrdersLikeTheStandardStableSortAndAllocatesNothingOnceWarm) {
  const int n = GetParam();
  std::vector<Item> items;
  for (int i = 0; i < n; ++i)
    items.push_back({(i * 7919) % 5, i});
  std::vector<Item> expected = items;
  std::stable_sort(expected.begin(), expected.end(), KeyLess);
  std::vector<Item> again = items;
  engine::StableSort(items, KeyLess);
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].key, expected[i].key) << i;
    EXPECT_EQ(items[i].tag, expected[i].tag) << "ties keep their order, at " << i;
  }
  AllocationCounter allocations;
  engine::StableSort(again, KeyLess);
  EXPECT_EQ(allocations.Count(), 0u);
}

// Around the insertion runs' length and the merge widths.
INSTANTIATE_TEST_SUITE_P(Sizes, StableSortTest,
                         ::testing::Values(0, 1, 2, 15, 16, 17, 31, 33, 64, 100, 257));

// A strip of `quads` quads, as decals are added to one mesh.
struct Strip {
  std::vector<Vec3> vertices;
  std::vector<engine::Vec2> uvs;
  std::vector<engine::Color> colors;
  std::vector<int32_t> triangles;
  explicit Strip(int quads) {
    for (int q = 0; q < quads; ++q) {
      const float x = static_cast<float>(q);
      const int32_t base = static_cast<int32_t>(vertices.size());
      for (const Vec3& v : {Vec3{x, 0, 0}, Vec3{x, 1, 0}, Vec3{x + 1, 1, 0}, Vec3{x + 1, 0, 0}}) {
        vertices.push_back(v);
        uvs.push_back({v.x, v.y});
        colors.push_back(engine::Color::White());
      }
      for (int32_t i : {0, 1, 2, 0, 2, 3})
        triangles.push_back(base + i);
    }
  }
  void WriteInto(Mesh& mesh) const {
    mesh.AssignVertices(vertices);
    mesh.AssignUVs(uvs);
    mesh.AssignColors(colors);
    ASSERT_TRUE(mesh.AssignTriangles(std::span<const int32_t>(triangles)));
    mesh.RecalculateNormals();
  }
};

TEST(MeshReuseTest, RewritingAMeshItsArraysHoldAllocatesNothing) {
  Mesh mesh(engine::IndexFormat::UInt32);
  const Strip big(40), small(25);
  big.WriteInto(mesh);
  AllocationCounter allocations;
  small.WriteInto(mesh);
  big.WriteInto(mesh);
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_TRUE(mesh.Drawable());
  EXPECT_EQ(mesh.VertexCount(), big.vertices.size());
  EXPECT_EQ(mesh.Normals().size(), big.vertices.size());
  EXPECT_EQ(mesh.Normals()[0], Vec3(0, 0, -1)) << "the strip faces -z, wound clockwise";
}

TEST(MeshReuseTest, AMeshGrowingOneQuadAtATimeReallocatesOnlyNowAndThen) {
  Mesh mesh(engine::IndexFormat::UInt32);
  size_t allocations = 0;
  for (int quads = 1; quads <= 200; ++quads) {
    const Strip strip(quads);
    AllocationCounter counter;
    strip.WriteInto(mesh);
    allocations += counter.Count();
  }
  // Doubling: about eight growths of each of the five arrays, not one a quad.
  EXPECT_LT(allocations, 60u);
}

TEST(MeshReuseTest, ReservedRoomTakesAGrowingMeshWithoutAllocating) {
  std::vector<Strip> strips;
  for (int quads = 1; quads <= 50; ++quads)
    strips.emplace_back(quads);
  Mesh mesh(engine::IndexFormat::UInt32);
  mesh.Reserve(4 * 50, 6 * 50);
  AllocationCounter allocations;
  for (const Strip& strip : strips)
    strip.WriteInto(mesh);
  EXPECT_EQ(allocations.Count(), 0u);
}

struct BadTriangles {
  const char* what;
  std::vector<int32_t> indices;
};

class AssignTrianglesTest : public ::testing::TestWithParam<BadTriangles> {};

TEST_P(AssignTrianglesTest, RefusesAndKeepsTheOldTriangles) {
  Mesh mesh;
  const Strip strip(1);
  strip.WriteInto(mesh);
  const std::vector<uint32_t> before = mesh.Triangles();
  EXPECT_FALSE(mesh.AssignTriangles(std::span<const int32_t>(GetParam().indices)))
      << GetParam().what;
  EXPECT_EQ(mesh.Triangles(), before);
  EXPECT_TRUE(mesh.Drawable());
}

INSTANTIATE_TEST_SUITE_P(Cases, AssignTrianglesTest,
                         ::testing::Values(BadTriangles{"negative", {0, 1, -1}},
                                           BadTriangles{"past the vertices", {0, 1, 4}},
                                           BadTriangles{"not whole triangles", {0, 1}}));

}  // namespace
