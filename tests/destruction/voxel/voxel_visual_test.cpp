// A look at voxel walls as a player sees them: pistol pits, a rocket crater and a column
// gnawed at its foot, drawn with the real renderer off screen into voxel_walls.png (front
// view) and voxel_walls_side.png (a grazing view that shows the pits' depth and shading)
// and voxel_walls_closeup.png (the pits up close) in the working directory. Skipped without OpenGL.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../destruction_fixture.h"
#include "app/registration.h"
#include "destruction/voxel_wall.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/testing/offscreen_display.h"
#include "engine/window/window.h"
#include "tests/support/drawing_test_sanitizer_options.h"

namespace Brakkon::test {
namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

TEST_F(DestructionTest, VoxelWallsPicture) {
  static bool registered = [] {
    Brakkon::app::RegisterComponentTypes();
    return true;
  }();
  (void)registered;
  world.UseAssets();
  std::unique_ptr<engine::Window> window;
  engine::testing::OffscreenDisplay display =
      engine::testing::OpenOffscreenDisplay(world.GetEngine(), 960, 540);
  if (!display) GTEST_SKIP() << display.error;
  window = std::move(display.window);

  SceneObject* cam = world.Spawn("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition({0, 1.6f, -4.5f});
  cam->GetTransform().LookAt({0, 1.5f, 0});
  cam->AddComponent<engine::Camera>()->fieldOfView = 60;
  SceneObject* sun = world.Spawn("Sun");
  sun->GetTransform().SetRotation(Quat::Euler(35, 30, 0));
  sun->AddComponent<engine::Light>();
  SceneObject* floor = world.Spawn("Floor");
  floor->GetTransform().SetPosition({0, -0.05f, 0});
  floor->GetTransform().SetLocalScale({20, 0.1f, 20});
  floor->AddComponent<engine::MeshFilter>()->sharedMesh = engine::primitives::Cube();
  floor->AddComponent<engine::MeshRenderer>()->sharedMaterial =
      engine::Material::Create(nullptr, engine::Color(0.66f, 0.5f, 0.36f));

  // The room's wall section facing the camera (front face at z = 0), and a column beside.
  auto wallCopy = world.SpawnTemplate("Props/Voxel/VoxelWall");
  ASSERT_TRUE(wallCopy) << wallCopy.error;
  SceneObject* wallObject = wallCopy.value;
  wallObject->GetTransform().SetPosition({-0.8f, 1.75f, 0.25f});
  auto beamCopy = world.SpawnTemplate("Props/Voxel/VoxelBeam");
  ASSERT_TRUE(beamCopy) << beamCopy.error;
  SceneObject* beamObject = beamCopy.value;
  beamObject->GetTransform().SetPosition({2.6f, 2.0f, -0.6f});
  world.Step();
  // The copies were built where they were made; after moving them, rebuild the colliders.
  VoxelWall* wall = wallObject->GetComponent<VoxelWall>();
  VoxelWall* beam = beamObject->GetComponent<VoxelWall>();
  wall->PopulateChunk({});
  beam->PopulateChunk({});

  // Pistol shots: single pits, and one spot shot four times (a deeper pit).
  for (Vec3 p : {Vec3(-2.6f, 2.6f, 0), Vec3(-2.0f, 2.2f, 0), Vec3(-2.9f, 1.5f, 0),
                 Vec3(-1.6f, 2.9f, 0), Vec3(0.8f, 2.7f, 0)})
    wall->RemoveTerrain(p, 0.75f, 1);
  for (float depth : {0.0f, 0.125f, 0.2f, 0.25f})
    wall->RemoveTerrain({-1.2f, 1.2f, depth}, 0.75f, 1);
  // A rocket against the wall's lower right, and another at the column's foot.
  wall->RemoveTerrain({0.6f, 1.0f, -0.1f}, 3, 1.5f);
  beam->RemoveTerrain({2.6f, 0.4f, -1.1f}, 3, 1.5f);
  // Laser scorches: many small nibbles along a line.
  for (int i = 0; i < 12; ++i)
    wall->RemoveTerrain({-3.0f + 0.15f * static_cast<float>(i), 0.5f, 0}, 1, 0.3f);
  world.Step(2);

  std::string error;
  ASSERT_TRUE(display.renderer->Screenshot("voxel_walls.png", error)) << error;
  cam->GetTransform().SetPosition({3.2f, 1.8f, -2.2f});
  cam->GetTransform().LookAt({-1.2f, 1.6f, 0});
  world.Step(2);
  ASSERT_TRUE(display.renderer->Screenshot("voxel_walls_side.png", error)) << error;
  // Close up on the deep pit and the crater beside it.
  cam->GetTransform().SetPosition({-0.6f, 1.6f, -1.6f});
  cam->GetTransform().LookAt({-0.3f, 1.1f, 0});
  world.Step(2);
  ASSERT_TRUE(display.renderer->Screenshot("voxel_walls_closeup.png", error)) << error;
  EXPECT_GT(wall->VertexCount(), 10);
}

}  // namespace
}  // namespace Brakkon::test
