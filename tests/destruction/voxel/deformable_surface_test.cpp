/*
 * Checks how a dent spreads over a mesh: vertices near the struck point are pushed back along z
 * and reddened less with distance, while green ones resist both. The parameterised cases send one
 * vertex each through DeformMesh, then read the result from the mesh filter and the collider. A
 * last test covers a mesh with no colours on an object given no collider. The tests keep their own
 * pointer to the source mesh, so a change to it would show.
 */
#include "destruction/deformable_surface.h"

#include <gtest/gtest.h>

#include "../destruction_fixture.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh_filter.h"

namespace Brakkon {
namespace {

using engine::Color;
using engine::Vec3;

// Three vertices of one triangle, in the surface's local space, each with its colour.
struct DentCase {
  const char* name;
  Vec3 vertex;
  Color colour;
  float range;
  float expectedDz;
  float expectedRed;
};

class DeformMeshCase : public test::DestructionTest,
                       public ::testing::WithParamInterface<DentCase> {};

TEST_P(DeformMeshCase, DentsAndMarksAroundThePoint) {
  const DentCase& c = GetParam();
  const Vec3 origin{5, 1, -2};
  auto source = std::make_shared<engine::Mesh>();
  // The other two corners sit 30 units off, far beyond the range of 2 used by the cases, so just
  // the first vertex can react.
  source->SetVertices({c.vertex, {30, 0, 0}, {30, 1, 0}});
  source->SetColors({c.colour, Color(0, 0, 0, 1), Color(0, 0, 0, 1)});
  source->SetUVs({{0, 0}, {1, 0}, {1, 1}});
  source->SetTriangles({0, 1, 2});

  engine::SceneObject* o = world.Spawn("Surface");
  o->GetTransform().SetPosition(origin);
  o->AddComponent<engine::MeshFilter>()->sharedMesh = source;
  auto* collider = o->AddComponent<engine::MeshCollider>();
  auto* surface = o->AddComponent<DeformableSurface>();

  // The surface stands at origin, so the struck point is (0, 0, 0) in local space and a vertex's
  // distance from it is its own length.
  surface->DeformMesh(origin, c.range, 1, false);

  // Fetched after the call, because DeformMesh leaves a different mesh in the filter from the one
  // assigned above.
  const engine::Mesh& dented = *o->GetComponent<engine::MeshFilter>()->sharedMesh;
  EXPECT_NE(&dented, source.get());  // the template's mesh stays as it was
  EXPECT_EQ(source->Vertices()[0], c.vertex);
  const Vec3 moved = dented.Vertices()[0];
  EXPECT_FLOAT_EQ(moved.x, c.vertex.x);
  EXPECT_FLOAT_EQ(moved.y, c.vertex.y);
  EXPECT_NEAR(moved.z - c.vertex.z, c.expectedDz, 1e-6f);
  EXPECT_NEAR(dented.Colors()[0].r, c.expectedRed, 1e-6f);
  EXPECT_FLOAT_EQ(dented.Colors()[0].g, c.colour.g);
  EXPECT_EQ(dented.UVs().size(), 3u);
  EXPECT_EQ(dented.Normals().size(), 3u);
  EXPECT_EQ(collider->GetMesh()->vertices[0], moved);
  // Far vertices are neither moved nor marked.
  EXPECT_EQ(dented.Vertices()[1], Vec3(30, 0, 0));
  EXPECT_FLOAT_EQ(dented.Colors()[1].r, 0);
}

// Red grows by 1 - distance / range: at 1.5 of 2 that adds 0.25 to 0.5, giving 0.75. A distance
// equal to the range already counts as outside.
INSTANTIATE_TEST_SUITE_P(
    Dents, DeformMeshCase,
    ::testing::Values(
        // 1 or 2 units deep before the clamp: always exactly 1.
        DentCase{"AtThePointMovesOneBackAndTurnsRed", {0, 0, 0}, Color(0, 0, 0, 1), 2, -1, 1},
        DentCase{"BeyondHalfTheRangeIsOnlyMarked", {1.5f, 0, 0}, Color(0.5f, 0, 0, 1), 2, 0, 0.75f},
        DentCase{"GreenVerticesNeverDent", {0, 0, 0}, Color(0, 0.1f, 0, 1), 2, 0, 0},
        DentCase{"OutsideTheRangeIsUntouched", {2, 0, 0}, Color(0, 0, 0, 1), 2, 0, 0}),
    [](const ::testing::TestParamInfo<DentCase>& p) { return std::string(p.param.name); });

using DeformableSurfaceTest = test::DestructionTest;

TEST_F(DeformableSurfaceTest, DeformMeshMarksAMeshThatHadNoColours) {
  auto source = std::make_shared<engine::Mesh>();
  source->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  source->SetTriangles({0, 1, 2});
  engine::SceneObject* o = world.Spawn("Plain");
  o->AddComponent<engine::MeshFilter>()->sharedMesh = source;
  auto* surface = o->AddComponent<DeformableSurface>();

  surface->DeformMesh({0, 0, 0}, 4, 0.5f, true);
  const engine::Mesh& dented = *o->GetComponent<engine::MeshFilter>()->sharedMesh;
  ASSERT_EQ(dented.Colors().size(), 3u);
  EXPECT_FLOAT_EQ(dented.Colors()[0].r, 1);
  // Distance 1 of range 4 gives 1 - 1 / 4 = 0.75. The intensity of 0.5 scales the depth but not
  // the mark.
  EXPECT_FLOAT_EQ(dented.Colors()[1].r, 0.75f);
  // Half an intensity of 1 or 2: 0.5 or 1 deep.
  const float dz = dented.Vertices()[0].z;
  EXPECT_TRUE(dz == -0.5f || dz == -1.0f) << dz;
}

}  // namespace
}  // namespace Brakkon
