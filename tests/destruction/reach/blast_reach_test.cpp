// The shipped objects together: a weapon's blast and an explosive barrel's blast reach
// every kind of destructible the room holds, each by its own rule.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "characters/character.h"
#include "destruction/breakable.h"
#include "destruction/breakable_surface.h"
#include "destruction/rigid_glass.h"
#include "destruction/voxel_wall.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/testing/test_world.h"
#include "weapons/weapon.h"

namespace Brakkon {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Around a blast at kCentre: a pane, a dummy, a wall section whose face is 5 cm in front
// of it and a thick pane, all within the rocket's radius of 3 m.
constexpr Vec3 kCentre{0, 1, 2};

// Builds the same room for each test, so both blasts meet the same targets at the same distances
// and differ only in their rules.
class BlastReachTest : public ::testing::Test {
 protected:
  BlastReachTest() : world(1.0 / 60.0) {
    // A static initialiser runs once per process, while the fixture is constructed anew for each
    // test, so the types are registered a single time.
    static bool registered = [] {
      Brakkon::app::RegisterComponentTypes();
      return true;
    }();
    (void)registered;
    // Gravity is shared by the whole process and not owned by the world, so it is set here and
    // again in the destructor, whatever a test did to it.
    engine::Physics::SetGravity({0, -9.81f, 0});
    const engine::Result<engine::AudioSystem*> sound = world.UseSilentSound();
    EXPECT_TRUE(sound) << sound.error;
    world.UseAssets();
    EXPECT_TRUE(world.SpawnTemplate("Controllers/AudioController").Ok());

    SceneObject* floor = world.Spawn("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {30, 1, 30};

    pane = Place("Props/Glass/FracturingPane", {1.5f, 1, 0.5f});
    dummy = Place("Characters/Dummy", {-1.5f, 0, 1})->GetComponent<Character>();
    wall = Place("Props/Voxel/VoxelWall", {0, 1.75f, 2.3f})->GetComponent<VoxelWall>();
    thick = Place("Props/Glass/ThickGlass", {0, 1, 0})->GetComponent<RigidGlass>();
    world.Step(3);
    // Taken after the first steps, as the baseline that a re-meshed wall is compared with.
    vertices = wall->VertexCount();
  }
  ~BlastReachTest() override { engine::Physics::SetGravity({0, -9.81f, 0}); }

  SceneObject* Place(std::string_view path, Vec3 where) {
    auto loaded = world.SpawnTemplate(path);
    EXPECT_TRUE(loaded.Ok()) << loaded.error;
    loaded.value->GetTransform().SetPosition(where);
    return loaded.value;
  }
  // Counts every BreakableSurface in the world. The intact pane counts as one and its shards carry
  // the component too, so a result above one means it broke.
  int Panes() {
    std::vector<BreakableSurface*> found;
    world->FindObjectsOfType(found);
    return static_cast<int>(found.size());
  }

  engine::testing::TestWorld world;
  SceneObject* pane = nullptr;
  Character* dummy = nullptr;
  VoxelWall* wall = nullptr;
  RigidGlass* thick = nullptr;
  int vertices = 0;
};

TEST_F(BlastReachTest, ARocketsBlastFracturesThePaneDentsTheWallFellsTheDummyAndCracksThickGlass) {
  // Fatal assertions can't be used in a constructor, so the components found there are checked
  // here before use.
  ASSERT_TRUE(dummy && wall && thick);
  ASSERT_EQ(Panes(), 1);
  auto rocket = world.SpawnTemplate("Weapons/Rocket");
  ASSERT_TRUE(rocket.Ok()) << rocket.error;
  Weapon* weapon = rocket.value->GetComponent<Weapon>();
  ASSERT_TRUE(weapon);
  rocket.value->GetTransform().SetPosition(kCentre);
  // The farthest target origin is the pane's, at sqrt(1.5² + 1.5²), about 2.12 m from the centre.
  // A radius above 2.5 therefore covers all four.
  ASSERT_GT(weapon->Radius(), 2.5f);
  const float hpBefore = dummy->_currentHp;
  // A handle: a rocket's damage can shatter the thick pane outright, which removes it.
  const engine::Ref<RigidGlass> thickGlass(thick);

  weapon->Explode();
  world.Step(2);

  EXPECT_GT(Panes(), 1) << "the pane broke into shards";
  // Compared for inequality because cutting a hole can add vertices as well as remove them.
  EXPECT_NE(wall->VertexCount(), vertices) << "the wall lost material and was re-meshed";
  EXPECT_TRUE(dummy->IsRagdoll());
  EXPECT_LT(dummy->_currentHp, hpBefore) << "a weapon's blast costs the dummy its damage";
  // The handle is tested first, so hp is read only while the glass still exists. 10 is its
  // undamaged value.
  EXPECT_TRUE(!thickGlass || thickGlass->hp < 10.0f)
      << "thick glass takes the blast's damage (or shatters)";
}

TEST_F(BlastReachTest, ABarrelsBlastReachesPanesWallsAndDummiesButLeavesThickGlassAlone) {
  ASSERT_TRUE(dummy && wall && thick);
  // Lowers the barrel's origin to y = 0.45, near the floor, instead of the rocket's height of 1.
  SceneObject* barrel = Place("Props/Breakables/ExplosiveBarrel", kCentre + Vec3{0, -0.55f, 0});
  Breakable* breakable = barrel->GetComponent<Breakable>();
  ASSERT_TRUE(breakable && breakable->_explosive);
  world.Step();
  const float hpBefore = dummy->_currentHp;

  breakable->Break(100);
  world.Step(2);

  EXPECT_TRUE(breakable->broken);
  EXPECT_GT(Panes(), 1);
  EXPECT_NE(wall->VertexCount(), vertices);
  EXPECT_TRUE(dummy->IsRagdoll());
  // The loss is checked exactly, unlike the rocket's, since a barrel takes a fixed 1 from the
  // dummy whatever strength was passed to Break.
  EXPECT_FLOAT_EQ(dummy->_currentHp, hpBefore - 1) << "a barrel's blast costs 1";
  // The plain pointer is enough here because this blast must leave the thick glass in place and
  // unharmed.
  EXPECT_FLOAT_EQ(thick->hp, 10.0f);
}

}  // namespace
}  // namespace Brakkon
