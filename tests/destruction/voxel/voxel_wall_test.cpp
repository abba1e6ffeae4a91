#include "destruction/voxel_wall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../destruction_fixture.h"
#include "engine/core/log.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"

namespace Brakkon {
namespace {

using engine::Vec3;
using Structure = VoxelWall::StructureType;

constexpr float kHair = 0.0002f;  // how far the untouched surface sits inside the block

class VoxelWallTest : public test::DestructionTest {
 protected:
  // A block whose fields are set before it awakes, as a loaded template's copy would be.
  VoxelWall* SpawnBlock(Vec3 size, Structure type, Vec3 position = {}, float scale = 1) {
    engine::SceneObject* t = world->CreateTemplate("BlockTemplate");
    t->SetLayer(13);
    t->GetTransform().SetLocalScale({scale, scale, scale});
    t->AddComponent<engine::MeshFilter>();
    t->AddComponent<engine::MeshRenderer>();
    t->AddComponent<engine::MeshCollider>();
    auto* wall = t->AddComponent<VoxelWall>();
    wall->_size = size;
    wall->_structureType = type;
    engine::InstantiateOptions options;
    options.position = &position;
    engine::SceneObject* copy = world->Instantiate(*t, options);
    return copy->GetComponent<VoxelWall>();
  }

  static const engine::Mesh& MeshOf(const VoxelWall& wall) {
    return *wall.GetSceneObject().GetComponent<engine::MeshFilter>()->sharedMesh;
  }

  std::vector<std::string> RemeshEvents(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("\"voxel_remeshed\"") != std::string::npos) out.push_back(l);
    return out;
  }
};

// The log lines of one level written while `body` runs.
template <class F>
std::vector<std::string> LoggedLines(engine::Log::Level wanted, F&& body) {
  static std::vector<std::string> lines;
  static engine::Log::Level level;
  lines.clear();
  level = wanted;
  engine::Log::SetSink(
      [](engine::Log::Level l, std::string_view line, void*) {
        if (l == level) lines.emplace_back(line);
      },
      nullptr);
  body();
  engine::Log::SetSink(nullptr, nullptr);
  return lines;
}

TEST_F(VoxelWallTest, AWallStartsAsItsFlatFrontFace) {
  VoxelWall* wall = SpawnBlock({4, 4, 2}, Structure::Wall);
  EXPECT_EQ(wall->Samples(), (std::array<int, 3>{5, 5, 3}));
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      for (int k = 0; k <= 2; ++k)
        ASSERT_FLOAT_EQ(wall->Density(i, j, k), k == 0 ? 0.5001f : 0.0f) << i << j << k;

  const engine::Mesh& mesh = MeshOf(*wall);
  EXPECT_EQ(mesh.GetIndexFormat(), engine::IndexFormat::UInt16);
  EXPECT_EQ(mesh.VertexCount(), 25u);  // 5 x 5 grid points, shared between the 16 cells
  EXPECT_EQ(mesh.Triangles().size(), 16u * 2u * 3u);
  for (size_t v = 0; v < mesh.VertexCount(); ++v) {
    EXPECT_NEAR(mesh.Vertices()[v].z, -1 + kHair, 1e-5f);
    EXPECT_GE(mesh.Vertices()[v].x, -2);
    EXPECT_LE(mesh.Vertices()[v].x, 2);
    // Facing out of the front, towards the empty side.
    EXPECT_NEAR(mesh.Normals()[v].z, -1, 1e-5f);
  }
  EXPECT_TRUE(wall->GetSceneObject().GetComponent<engine::MeshRenderer>()->IsEnabled());
  const engine::MeshCollider* collider =
      wall->GetSceneObject().GetComponent<engine::MeshCollider>();
  ASSERT_TRUE(collider->GetCellMesh());
  EXPECT_EQ(collider->GetCellMesh(), wall->GetCellMesh());
  EXPECT_EQ(collider->GetCellMesh()->vertices.size(), 25u);
  // Each of the 4 x 4 x 2 cells holds its own triangles: the front cells two each.
  ASSERT_EQ(collider->GetCellMesh()->cellStart.size(), 4u * 4u * 2u + 1u);
  EXPECT_EQ(collider->GetCellMesh()->cellStart.back(), 16u * 2u * 3u);
}

TEST_F(VoxelWallTest, ABulletAtTheCentreDigsAPitOnTheNextRemesh) {
  VoxelWall* wall = SpawnBlock({4, 4, 2}, Structure::Wall);
  const uint64_t before = MeshOf(*wall).Version();

  wall->RemoveTerrain({0, 0, -1}, 0.75f, 1);
  EXPECT_FLOAT_EQ(wall->Density(2, 2, 0), 1.0f);
  EXPECT_FLOAT_EQ(wall->Density(2, 2, 1), 0.0f);  // one unit away: outside the brush
  EXPECT_FLOAT_EQ(wall->Density(1, 2, 0), 0.5001f);
  EXPECT_TRUE(wall->ChangesMade());
  EXPECT_EQ(MeshOf(*wall).Version(), before);  // not before the frame's late step

  world.Step();
  EXPECT_FALSE(wall->ChangesMade());
  const engine::Mesh& mesh = MeshOf(*wall);
  const auto& v = mesh.Vertices();
  // The centre vertex now sits halfway between the emptied point and the one behind it.
  EXPECT_NE(std::find(v.begin(), v.end(), Vec3(0, 0, -0.5f)), v.end());
  EXPECT_EQ(mesh.VertexCount(), 25u);

  // The collider follows: a ray through the centre now reaches the bottom of the pit.
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit, 10, 1u << 13));
  EXPECT_NEAR(hit.point.z, -0.5f, 1e-3f);
  ASSERT_TRUE(engine::Physics::Raycast({1, 1, -5}, {0, 0, 1}, hit, 10, 1u << 13));
  EXPECT_NEAR(hit.point.z, -1 + kHair, 1e-3f);
}

TEST_F(VoxelWallTest, HitsOfOneFrameAreMeshedOnce) {
  VoxelWall* wall = SpawnBlock({4, 4, 2}, Structure::Wall);
  const auto lines = CaptureLog([&] {
    world.Step();  // the initial builds are not reported
    wall->RemoveTerrain({0, 0, -1}, 0.75f, 1);
    wall->RemoveTerrain({1, 1, -1}, 0.75f, 1);
    world.Step();
    world.Step();  // nothing new: no re-mesh
  });
  const auto remeshes = RemeshEvents(lines);
  ASSERT_EQ(remeshes.size(), 1u);
  EXPECT_NE(remeshes[0].find("\"vertices\":25"), std::string::npos) << remeshes[0];
}

TEST_F(VoxelWallTest, AHitThatReachesNoGridPointChangesNothing) {
  VoxelWall* wall = SpawnBlock({4, 4, 2}, Structure::Wall);
  const uint64_t before = MeshOf(*wall).Version();
  const auto lines = CaptureLog([&] {
    wall->RemoveTerrain({0.5f, 0.5f, -2}, 0.75f, 1);  // 1.06 from the nearest grid point
    wall->RemoveTerrain({50, 0, 0}, 3, 1.5f);
    world.Step();
  });
  EXPECT_FALSE(wall->ChangesMade());
  EXPECT_TRUE(RemeshEvents(lines).empty());
  EXPECT_EQ(MeshOf(*wall).Version(), before);
}

TEST_F(VoxelWallTest, ABlastOverTheWholeBlockMakesItVanish) {
  VoxelWall* wall = SpawnBlock({4, 4, 2}, Structure::Wall);
  engine::RaycastHit hit;
  world.Step();
  ASSERT_TRUE(engine::Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit, 10, 1u << 13));

  // Every grid point lies within a third of the radius: all of them empty at once.
  wall->RemoveTerrain({0, 0, 0}, 10, 1.5f);
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      for (int k = 0; k <= 2; ++k)
        ASSERT_FLOAT_EQ(wall->Density(i, j, k), 1.0f);
  world.Step();
  EXPECT_LE(wall->VertexCount(), 10);
  EXPECT_FALSE(wall->GetSceneObject().GetComponent<engine::MeshRenderer>()->IsEnabled());
  EXPECT_FALSE(wall->GetSceneObject().GetComponent<engine::MeshCollider>()->IsEnabled());
  world.Step();
  EXPECT_FALSE(engine::Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit, 10, 1u << 13));
}

TEST_F(VoxelWallTest, ABlastEmptiesTheInnerThirdAndNibblesBeyond) {
  VoxelWall* wall = SpawnBlock({12, 12, 2}, Structure::Wall);
  // Grid point (6, 6, 1) is the block's centre.
  wall->RemoveTerrain({0, 0, 0}, 3, 1.5f);
  EXPECT_FLOAT_EQ(wall->Density(6, 6, 1), 1.0f);
  EXPECT_FLOAT_EQ(wall->Density(7, 6, 1), 1.0f);  // d = 1: (1 - 1/3) x 1.5 = 1
  // d = 2: (1 - 2/3) x 1.5 = 0.5 of the way from material to empty.
  EXPECT_NEAR(wall->Density(8, 6, 1), 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(wall->Density(9, 6, 1), 0.0f);  // at the radius: untouched
}

TEST_F(VoxelWallTest, AHitIsPlacedInTheBlocksOwnSpace) {
  // 8 x 4 x 4 cells of 0.25 m: a 2 x 1 x 1 m slab whose front face is at z = 2.5.
  VoxelWall* wall = SpawnBlock({8, 4, 4}, Structure::Wall, {10, 1, 3}, 0.25f);
  wall->RemoveTerrain({10.25f, 1.0f, 2.5f}, 0.75f, 1);  // the grid point (5, 2, 0)
  EXPECT_FLOAT_EQ(wall->Density(5, 2, 0), 1.0f);
  EXPECT_FLOAT_EQ(wall->Density(4, 2, 0), 0.5001f);
}

TEST_F(VoxelWallTest, ABeamIsClosedOnItsFourLongSidesAndOpenAtItsEnds) {
  VoxelWall* wall = SpawnBlock({3, 4, 3}, Structure::Beam);
  const engine::Mesh& mesh = MeshOf(*wall);
  ASSERT_GT(mesh.VertexCount(), 10u);
  const float side = 1.5f - kHair;
  int onSides[4] = {};
  for (size_t i = 0; i < mesh.VertexCount(); ++i) {
    const Vec3 v = mesh.Vertices()[i], n = mesh.Normals()[i];
    const bool onX = std::abs(std::abs(v.x) - side) < 1e-4f;
    const bool onZ = std::abs(std::abs(v.z) - side) < 1e-4f;
    EXPECT_TRUE(onX || onZ) << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(n.y, 0, 1e-5f);           // no faces across the ends
    EXPECT_GT(n.x * v.x + n.z * v.z, 0);  // facing outwards
    if (onX) ++onSides[v.x > 0 ? 0 : 1];
    if (onZ) ++onSides[v.z > 0 ? 2 : 3];
  }
  // Material fills grid points 1..2 across: each side crosses 2 x 5 grid edges, and the
  // corner cells bevel between neighbouring sides.
  for (int s : onSides)
    EXPECT_EQ(s, 2 * 5);
  EXPECT_EQ(mesh.VertexCount(), 4u * 2u * 5u);
}

TEST_F(VoxelWallTest, OtherStructureTypesStartEmpty) {
  VoxelWall* wall = SpawnBlock({2, 2, 2}, static_cast<Structure>(7));
  EXPECT_EQ(wall->VertexCount(), 0);
  EXPECT_FALSE(wall->GetSceneObject().GetComponent<engine::MeshRenderer>()->IsEnabled());
}

TEST_F(VoxelWallTest, PopulateChunkMakesTheBlockWholeAgain) {
  VoxelWall* wall = SpawnBlock({4, 4, 2}, Structure::Wall);
  wall->RemoveTerrain({0, 0, 0}, 10, 1.5f);
  world.Step();
  ASSERT_FALSE(wall->GetSceneObject().GetComponent<engine::MeshRenderer>()->IsEnabled());

  wall->PopulateChunk({123, 4, 5});
  EXPECT_FLOAT_EQ(wall->Density(2, 2, 0), 0.5001f);
  EXPECT_EQ(wall->VertexCount(), 25);
  EXPECT_TRUE(wall->GetSceneObject().GetComponent<engine::MeshRenderer>()->IsEnabled());
  EXPECT_TRUE(wall->GetSceneObject().GetComponent<engine::MeshCollider>()->IsEnabled());
}

TEST_F(VoxelWallTest, CopiesOfOneTemplateKeepTheirOwnMeshes) {
  VoxelWall* a = SpawnBlock({4, 4, 2}, Structure::Wall);
  VoxelWall* b = SpawnBlock({4, 4, 2}, Structure::Wall, {10, 0, 0});
  EXPECT_NE(a->GetMesh(), b->GetMesh());
  a->RemoveTerrain({0, 0, -1}, 0.75f, 1);
  world.Step();
  const auto& v = MeshOf(*b).Vertices();
  EXPECT_EQ(std::find(v.begin(), v.end(), Vec3(0, 0, -0.5f)), v.end());
}

TEST_F(VoxelWallTest, ABlockTooBigForSixteenBitIndicesIsReported) {
  EXPECT_TRUE(LoggedLines(engine::Log::Level::Warning, [&] {
                SpawnBlock({8, 8, 2}, Structure::Wall);
              }).empty());
  const std::vector<std::string> warnings = LoggedLines(engine::Log::Level::Warning, [&] {
    SpawnBlock({150, 150, 2}, Structure::Wall);
  });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("16-bit"), std::string::npos) << warnings[0];
}

// Sizes are whole cells; a fraction is reported and the surface stays centred on the grid
// its hits are measured on.
TEST_F(VoxelWallTest, ASizeOfPartCellsIsReportedAndTheSurfaceStaysOnTheGrid) {
  VoxelWall* wall = nullptr;
  const std::vector<std::string> warnings = LoggedLines(engine::Log::Level::Warning, [&] {
    wall = SpawnBlock({4.5f, 4, 2}, Structure::Wall);
  });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("not whole cells"), std::string::npos) << warnings[0];
  const engine::Mesh& mesh = MeshOf(*wall);
  float lo = 1e9f, hi = -1e9f;
  for (const Vec3& v : mesh.Vertices()) {
    lo = std::min(lo, v.x);
    hi = std::max(hi, v.x);
  }
  EXPECT_FLOAT_EQ(lo, -2);
  EXPECT_FLOAT_EQ(hi, 2);
}

// A surface 16-bit indices cannot hold is refused as a whole: the picture and the collider
// never disagree (an invisible wall that still stops shots).
TEST_F(VoxelWallTest, ASurfaceTooBigForItsIndicesKeepsPictureAndColliderTogether) {
  VoxelWall* wall = nullptr;
  const std::vector<std::string> errors = LoggedLines(engine::Log::Level::Error, [&] {
    wall = SpawnBlock({300, 300, 2}, Structure::Wall);  // a 301 x 301 front face
  });
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("16-bit"), std::string::npos) << errors[0];
  const engine::MeshCollider* collider =
      wall->GetSceneObject().GetComponent<engine::MeshCollider>();
  const size_t colliderVertices =
      collider->GetCellMesh() ? collider->GetCellMesh()->vertices.size() : 0;
  EXPECT_EQ(MeshOf(*wall).VertexCount(), colliderVertices);
}

struct EdgeCase {
  const char* name;
  float da, db;
  float expectedT;
};

class VoxelEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(VoxelEdge, VertexSitsWhereTheDensityCrossesTheSurface) {
  const EdgeCase& c = GetParam();
  const Vec3 p = VoxelWall::EdgeVertex({1, 2, 3}, {1, 2, 4}, c.da, c.db, 0.5f);
  EXPECT_FLOAT_EQ(p.z, 3 + c.expectedT);
  EXPECT_FLOAT_EQ(p.x, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, VoxelEdge,
    ::testing::Values(EdgeCase{"EqualDensitiesGiveTheMidpoint", 0.3f, 0.3f, 0.5f},
                      EdgeCase{"Halfway", 0, 1, 0.5f},
                      EdgeCase{"NearTheEmptyEnd", 1, 0.4f, 5.0f / 6},
                      EdgeCase{"UntouchedOuterLayer", 0.5001f, 0, 0.0001f / 0.5001f}),
    [](const ::testing::TestParamInfo<EdgeCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace Brakkon
