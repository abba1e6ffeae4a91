/*
 * Checks the rules a mesh keeps between its vertices, triangle indices and optional attribute
 * arrays. Index lists are validated when they are set, while the match between arrays is judged by
 * Drawable, so vertices may change under existing triangles. Each change draws a new version
 * number, which tells one state of a mesh from another. The primitive shapes are then tested
 * against the same clockwise winding rule that the normal calculation uses.
 */
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/primitives.h"

namespace engine {
namespace {

// Sets vertices but no triangles, so each test supplies its own index list.
MeshPtr TriangleMesh(IndexFormat format = IndexFormat::UInt16) {
  auto m = std::make_shared<Mesh>(format);
  m->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  return m;
}

struct TriangleCase {
  const char* name;
  IndexFormat format;
  size_t vertexCount;
  std::vector<uint32_t> indices;
  bool accepted;
};

class SetTrianglesTest : public ::testing::TestWithParam<TriangleCase> {};

TEST_P(SetTrianglesTest, AcceptsOnlyValidIndexLists) {
  const TriangleCase& c = GetParam();
  Mesh mesh(c.format);
  mesh.SetVertices(std::vector<Vec3>(c.vertexCount));
  // Gives the mesh a known list first, so a refusal can be told from a list that was emptied. Each
  // case needs at least three vertices for this to pass.
  ASSERT_TRUE(mesh.SetTriangles({0, 1, 2}));
  const uint64_t before = mesh.Version();
  EXPECT_EQ(mesh.SetTriangles(c.indices), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(mesh.Triangles(), c.indices);
    EXPECT_NE(mesh.Version(), before);
  } else {
    // A refused list leaves the old triangles in place.
    EXPECT_EQ(mesh.Triangles(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.Version(), before);
  }
}

// Indices must be below the vertex count and fit the format: with 70000 vertices, 69999 is in
// range but above the 16-bit limit of 65535. An empty list is valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetTrianglesTest,
    ::testing::Values(
        TriangleCase{"valid", IndexFormat::UInt16, 4, {0, 1, 2, 0, 2, 3}, true},
        TriangleCase{"notMultipleOfThree", IndexFormat::UInt16, 4, {0, 1, 2, 3}, false},
        TriangleCase{"pastVertexCount", IndexFormat::UInt16, 3, {0, 1, 3}, false},
        TriangleCase{"tooBigFor16Bit", IndexFormat::UInt16, 70000, {0, 1, 69999}, false},
        TriangleCase{"fits32Bit", IndexFormat::UInt32, 70000, {0, 1, 69999}, true},
        TriangleCase{"empty", IndexFormat::UInt16, 3, {}, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(MeshTest, IndexFormatCannotShrinkBelowUsedIndices) {
  Mesh mesh(IndexFormat::UInt32);
  mesh.SetVertices(std::vector<Vec3>(70000));
  ASSERT_TRUE(mesh.SetTriangles({0, 1, 69999}));
  EXPECT_FALSE(mesh.SetIndexFormat(IndexFormat::UInt16));
  EXPECT_EQ(mesh.GetIndexFormat(), IndexFormat::UInt32);
  // The 70000 vertices stay; what allows the 16-bit format now is that the largest index in use is
  // 2.
  ASSERT_TRUE(mesh.SetTriangles({0, 1, 2}));
  EXPECT_TRUE(mesh.SetIndexFormat(IndexFormat::UInt16));
}

TEST(MeshTest, RecalculateNormalsPointOutOfTheClockwiseFront) {
  // Clockwise as seen from the default camera (looking along +z): faces the camera (-z).
  MeshPtr m = TriangleMesh();
  // The edges from vertex 0 are (0, 1, 0) and (1, 0, 0), and their cross product is (0, 0, -1).
  ASSERT_TRUE(m->SetTriangles({0, 1, 2}));
  m->RecalculateNormals();
  ASSERT_EQ(m->Normals().size(), 3u);
  for (const Vec3& n : m->Normals()) {
    EXPECT_NEAR(n.x, 0, 1e-6);
    EXPECT_NEAR(n.y, 0, 1e-6);
    EXPECT_NEAR(n.z, -1, 1e-6);
  }
}

TEST(MeshTest, SharedVerticesGetAveragedNormals) {
  // Two faces of a roof meeting at a ridge: the ridge normal points straight up.
  Mesh m;
  m.SetVertices({{0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {-1, 0, 0}});
  // The faces have normals along (1, 1, 0) and (-1, 1, 0). Both use vertex 0, where the x parts
  // cancel and leave (0, 1, 0).
  ASSERT_TRUE(m.SetTriangles({0, 1, 2, 1, 0, 3}));
  m.RecalculateNormals();
  const Vec3 ridge = m.Normals()[0];
  EXPECT_NEAR(ridge.x, 0, 1e-5);
  EXPECT_GT(ridge.y, 0.99f);
}

TEST(MeshTest, BoundsFollowVerticesAndClear) {
  Mesh m;
  m.SetVertices({{-1, 2, 0}, {3, -2, 5}});
  EXPECT_EQ(m.GetBounds().Min(), Vec3(-1, -2, 0));
  EXPECT_EQ(m.GetBounds().Max(), Vec3(3, 2, 5));
  m.Clear();
  EXPECT_EQ(m.VertexCount(), 0u);
  EXPECT_EQ(m.GetBounds().Size(), Vec3::Zero());
  EXPECT_FALSE(m.Drawable());
}

TEST(MeshTest, DrawableNeedsMatchingAttributeArrays) {
  MeshPtr m = TriangleMesh();
  ASSERT_TRUE(m->SetTriangles({0, 1, 2}));
  EXPECT_TRUE(m->Drawable());
  m->SetColors({Color::Red()});  // one colour for three vertices
  EXPECT_FALSE(m->Drawable());
  // An empty attribute array counts as not supplied, so it does not have to match the vertex
  // count.
  m->SetColors({});
  EXPECT_TRUE(m->Drawable());
  // Shrinking the vertices under the triangles makes it undrawable, not dangerous.
  m->SetVertices({{0, 0, 0}});
  EXPECT_FALSE(m->Drawable());
}

TEST(MeshTest, VersionsAreUniqueAcrossMeshes) {
  Mesh a, b;
  EXPECT_NE(a.Version(), b.Version());
  const uint64_t va = a.Version();
  a.SetVertices({{0, 0, 0}});
  EXPECT_GT(a.Version(), va);
}

class PrimitiveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PrimitiveTest, FacesAreWoundOutwards) {
  MeshPtr m = primitives::ByName(GetParam());
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->Drawable());
  const auto& v = m->Vertices();
  const auto& n = m->Normals();
  const auto& idx = m->Triangles();
  for (size_t t = 0; t < idx.size(); t += 3) {
    const Vec3 a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
    // With this winding the cross product points out of the front face, so it must agree with the
    // sum of the three stored normals.
    const Vec3 face = Vec3::Cross(b - a, c - a);
    if (face.SqrLength() < 1e-12f) continue;  // degenerate pole triangles
    const Vec3 stored = n[idx[t]] + n[idx[t + 1]] + n[idx[t + 2]];
    EXPECT_GT(Vec3::Dot(face, stored), 0.0f) << GetParam() << " triangle " << t / 3;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PrimitiveTest,
                         ::testing::Values("cube", "sphere", "quad", "plane", "cylinder"));

TEST(PrimitivesTest, UnknownNameGivesNull) {
  EXPECT_EQ(primitives::ByName("teapot"), nullptr);
}

TEST(PrimitivesTest, CubeIsUnitSized) {
  MeshPtr m = primitives::Cube();
  EXPECT_EQ(m->GetBounds().Size(), Vec3(1, 1, 1));
  // Corners are not shared between faces, as each face needs its own normals: 6 faces of 4
  // vertices give 24, and 6 faces of 2 triangles give 36 indices.
  EXPECT_EQ(m->VertexCount(), 24u);
  EXPECT_EQ(m->Triangles().size(), 36u);
}

}  // namespace
}  // namespace engine
