// A look at the impact effects as a player sees them: bullet holes on two walls, debris
// flying off a hard hit and a wooden crate set alight by a fire effect, drawn with the
// real renderer off screen into impact_effects.png (and the hole atlas into
// bullet_hole_atlas.png) in the working directory. Skipped without OpenGL.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "destruction/bullet_hole_atlas.h"
#include "destruction/bullethole_controller.h"
#include "destruction/debris_controller.h"
#include "destruction/fire.h"
#include "destruction_fixture.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/screenshot.h"
#include "engine/testing/offscreen_display.h"
#include "engine/window/window.h"
#include "tests/support/drawing_test_sanitizer_options.h"

namespace Brakkon::test {
namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

TEST_F(DestructionTest, ImpactEffectsPicture) {
  std::unique_ptr<engine::Window> window;
  engine::testing::OffscreenDisplay display =
      engine::testing::OpenOffscreenDisplay(world.GetEngine(), 960, 540);
  if (!display) GTEST_SKIP() << display.error;
  window = std::move(display.window);
  engine::Random::Global().Seed(3);
  std::string error;
  ASSERT_TRUE(
      engine::WritePng("bullet_hole_atlas.png", 256, 256, BulletHoleAtlas::Pixels(256), error))
      << error;

  SceneObject* cam = world.Spawn("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition({-1.5f, 2.2f, -3.5f});
  cam->GetTransform().LookAt({0.5f, 1.2f, 2});
  cam->AddComponent<engine::Camera>()->fieldOfView = 60;
  SceneObject* sun = world.Spawn("Sun");
  sun->GetTransform().SetRotation(Quat::Euler(40, 20, 0));
  sun->AddComponent<engine::Light>();

  const engine::MeshPtr cube = engine::primitives::Cube();
  auto solid = [&](const std::string& name, Vec3 p, Vec3 s, engine::Color c) {
    SceneObject* o = world.Spawn(name);
    o->GetTransform().SetPosition(p);
    o->GetTransform().SetLocalScale(s);
    o->AddComponent<engine::BoxCollider>();
    o->AddComponent<engine::MeshFilter>()->sharedMesh = cube;
    o->AddComponent<engine::MeshRenderer>()->sharedMaterial = engine::Material::Create(nullptr, c);
    return o;
  };
  solid("Floor", {0, -0.25f, 0}, {10, 0.5f, 10}, {0.5f, 0.42f, 0.35f, 1});
  SceneObject* back = solid("Back Wall", {0, 1.5f, 3}, {10, 3, 0.2f}, {0.85f, 0.83f, 0.78f, 1});
  SceneObject* side = solid("Side Wall", {3, 1.5f, 0}, {0.2f, 3, 10}, {0.8f, 0.8f, 0.84f, 1});
  back->SetTag("StaticWall");
  side->SetTag("StaticWall");

  auto effects = world.SpawnTemplate("Effects/ImpactEffects");
  ASSERT_TRUE(effects) << effects.error;
  world.Step(1);
  BulletholeController* holes = BulletholeController::Instance.Get();
  ASSERT_NE(holes, nullptr);
  // A burst of shots across the back wall and a few into the side wall, as a ray from the
  // camera would place them: on the surface, facing out of it.
  for (int i = 0; i < 30; ++i) {
    const float x = -1.6f + static_cast<float>(i % 10) * 0.3f + 0.05f * static_cast<float>(i % 3);
    const float y = 0.9f + static_cast<float>(i / 10) * 0.45f + 0.07f * static_cast<float>(i % 4);
    holes->SpawnBullethole({x, y, 2.9f}, Quat::FromToRotation(Vec3::Forward(), {0, 0, -1}));
  }
  for (int i = 0; i < 8; ++i)
    holes->SpawnBullethole(
        {2.9f, 1.0f + 0.2f * static_cast<float>(i % 4), 0.4f * static_cast<float>(i / 4)},
        Quat::FromToRotation(Vec3::Forward(), {-1, 0, 0}));

  // A wooden crate with a fire next to it.
  auto crate = world.SpawnTemplate("Props/Materials/WoodCrate");
  ASSERT_TRUE(crate) << crate.error;
  crate.value->GetTransform().SetPosition({1.4f, 0.4f, 1.6f});
  crate.value->GetComponent<engine::RigidBody>()->isKinematic = true;
  auto fire = world.SpawnTemplate("Effects/Fire");
  ASSERT_TRUE(fire) << fire.error;
  fire.value->GetTransform().SetPosition({1.4f, 0.4f, 0.8f});
  fire.value->GetTransform().SetRotation(Quat::Identity());

  // A hard metal impact and a wall impact shed their debris.
  ObjectProperties::onMaterialCollisionE.Raise(Material::METAL, 0.8f, {-0.8f, 0.6f, 1.5f});
  ObjectProperties::onMaterialCollisionE.Raise(Material::WALL, 0.8f, {0.2f, 1.4f, 2.85f});
  world.Step(12);
  EXPECT_TRUE(crate.value->GetComponent<ObjectProperties>()->ignited);
  ASSERT_TRUE(display.renderer->Screenshot("impact_effects.png", error)) << error;
}

}  // namespace
}  // namespace Brakkon::test
