// The furnished room scene with each weapon of the second half at work, then a reset: nothing
// of the weapon is left, neither the instance nor its effects, springs, joints or portals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "characters/character.h"
#include "engine/core/engine.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/spring_joint.h"
#include "engine/render/camera.h"
#include "engine/testing/test_world.h"
#include "tests/support/furnished_room_scene.h"
#include "weapons/attractor.h"
#include "weapons/laser.h"
#include "weapons/portal_manager.h"
#include "weapons/ripper.h"
#include "weapons/tornado.h"
#include "weapons/tornado_impacted.h"
#include "weapons/weapon_controller.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// Puts one kind of weapon to work in a furnished room, checks that it really is at work, resets
// the room and counts what remains. A test selects a weapon by name, aims with a ray from the main
// camera, fires and steps the world; Count then looks for live components of a type. The check
// before the reset matters, since a weapon that never fired would also leave nothing behind.
// Portals are the exception to the counting: they stay in the scene and are only moved away.
class ArsenalResetTest : public ::testing::Test {
 public:
  ArsenalResetTest() : world(1.0 / 60.0) {
    // Runs once for the whole process, although the fixture is built anew for each test.
    static bool registered = [] {
      Brakkon::app::RegisterComponentTypes();
      return true;
    }();
    (void)registered;
    BuildFurnishedRoomScene(world);
    world.Step(10);
  }

  static WeaponController& Weapons() { return *WeaponController::Instance; }
  static void Select(const std::string& name) {
    // An unknown name selects nothing and leaves the earlier selection in place.
    for (const auto& w : Weapons().GetWeapons())
      if (w && w->GetSceneObject().GetName() == name) Weapons().SelectWeapon(w.Get());
  }
  static engine::RaycastHit Aim(const Vec3& point) {
    engine::RaycastHit hit;
    const Vec3 eye = engine::Camera::Main()->GetTransform().GetPosition();
    // Gives the first thing on the line from the camera, which may lie nearer than the point; with
    // nothing there, the hit keeps its defaults.
    engine::Physics::Raycast(eye, (point - eye).Normalized(), hit);
    return hit;
  }
  void Reset() {
    RoomController::instance->ResetRoom();
    // Gives destruction that the reset has queued the steps it needs to be carried out.
    world.Step(2);
  }
  template <class T>
  int Count() {
    std::vector<T*> found;
    world->FindObjectsOfType(found, true);
    int n = 0;
    for (T* t : found)
      n += !t->GetSceneObject().IsDestroyQueued() && !t->GetSceneObject().IsTemplate();
    return n;
  }

  // Declared before the world, so it is built first and outlives it.
  Brakkon::app::ParticlePhysicsBridge particles;
  engine::testing::TestWorld world;
};

TEST_F(ArsenalResetTest, AHeldLaserAndAttractorAreGone) {
  Select("Laser");
  // Fired in each step, as a held button does; half a second of it must still leave just one
  // laser.
  for (int i = 0; i < 30; ++i) {
    Weapons().FireWeapon(Aim({-4.35f, 1.5f, 2}));
    world.Step();
  }
  ASSERT_EQ(Count<Laser>(), 1);
  Reset();
  EXPECT_EQ(Count<Laser>(), 0);
  // The button is let go after the reset has taken the laser away, and firing must still end
  // properly.
  Weapons().StopFiringWeapon();
  EXPECT_FALSE(Weapons().IsFiring());

  Select("Attractor");
  for (int i = 0; i < 30; ++i) {
    Weapons().FireWeapon(Aim({-0.5f, 1.5f, 3}));
    world.Step();
  }
  ASSERT_EQ(Count<Attractor>(), 1);
  Reset();
  EXPECT_EQ(Count<Attractor>(), 0);
}

TEST_F(ArsenalResetTest, RippersInFlightAndStuckAreGone) {
  Select("Ripper");
  Weapons().FireWeapon(Aim({2, 1, 4.9f}));
  world.Step(30);
  Weapons().FireWeapon(Aim({-4.35f, 1.5f, 2.5f}));
  // Only 0.05 s, so the second blade is still flying, while the first has had over half a second
  // to strike.
  world.Step(3);
  ASSERT_EQ(Count<Ripper>(), 2);
  Reset();
  EXPECT_EQ(Count<Ripper>(), 0);
  EXPECT_EQ(Count<engine::FixedJoint>(), 0) << "no blade left stuck in anything";
  EXPECT_TRUE(Weapons().ActiveWeaponsInScene().empty());
}

TEST_F(ArsenalResetTest, ATornadoAndWhatItCaughtAreGone) {
  Select("Tornado");
  Weapons().FireWeapon(Aim({-1, 0, 2}));
  // Two seconds, enough for the tornado to catch something.
  world.Step(120);
  ASSERT_EQ(Count<Tornado>(), 1);
  ASSERT_GT(Count<TornadoImpacted>(), 0);
  Reset();
  EXPECT_EQ(Count<Tornado>(), 0);
  EXPECT_EQ(Count<TornadoImpacted>(), 0) << "the fresh room has nothing caught";
  EXPECT_EQ(Count<engine::SpringJoint>(), 0);
  std::vector<Character*> dummies;
  world->FindObjectsOfType(dummies);
  ASSERT_FALSE(dummies.empty());
  for (Character* dummy : dummies)
    EXPECT_FALSE(dummy->IsRagdoll()) << dummy->GetSceneObject().GetName() << " of the fresh room";
  // The next tornado starts afresh.
  Weapons().FireWeapon(Aim({-1, 0, 2}));
  world.Step();
  EXPECT_EQ(Count<Tornado>(), 1);
}

TEST_F(ArsenalResetTest, PlacedPortalsAreParked) {
  Select("Portal");
  Weapons().FireWeapon(Aim({-2, 0, 1.5f}));
  world.Step();
  // The second shot places the other portal, so both are in use before the reset.
  Weapons().FireWeapon(Aim({2.6f, 3.2f, 4.99f}));
  world.Step(5);
  PortalManager* manager = PortalManager::instance.Get();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->portals[0]->IsPlaced() && manager->portals[1]->IsPlaced());
  Reset();
  for (const auto& p : manager->portals) {
    EXPECT_FALSE(p->IsPlaced());
    EXPECT_EQ(p->GetTransform().GetPosition(), Portal::kParkedPosition);
  }
  // Back at the first portal, as before any shot.
  EXPECT_EQ(manager->portalIndex, 0);
}

}  // namespace
}  // namespace Brakkon::test
