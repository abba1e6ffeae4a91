// Frames of a held laser or attractor in the furnished room, once warm, take nothing from the
// system heap: neither through operator new nor through the physics library's allocator,
// whose blocks come back from its pool.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"
#include "tests/support/furnished_room_scene.h"
#include "weapons/weapon_controller.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

struct HeldCase {
  const char* what;
  const char* weapon;
  Vec3 aim;
};

// The furnished room as the program has it, settled and freshly reset.
class HeldWeaponHeapTest : public ::testing::TestWithParam<HeldCase> {
 protected:
  HeldWeaponHeapTest() : world(1.0 / 60.0) {
    static const bool registered = [] {
      Brakkon::app::RegisterComponentTypes();
      return true;
    }();
    (void)registered;
    engine::Log::SetLevel(engine::Log::Level::Error);  // as the game runs: no lines per frame
    BuildFurnishedRoomScene(world);
    world.Step(30);
    RoomController::instance->ResetRoom();
    world.Step(30);
  }
  static engine::RaycastHit Aim(const Vec3& point) {
    engine::RaycastHit hit;
    const Vec3 eye = engine::Camera::Main()->GetTransform().GetPosition();
    engine::Physics::Raycast(eye, (point - eye).Normalized(), hit);
    return hit;
  }
  static bool Select(const std::string& name) {
    for (const auto& w : WeaponController::Instance->GetWeapons())
      if (w && w->GetSceneObject().GetName() == name) {
        WeaponController::Instance->SelectWeapon(w.Get());
        return true;
      }
    return false;
  }
  void HoldFrame(const Vec3& point) {
    WeaponController::Instance->FireWeapon(Aim(point));
    world.Step();
  }

  app::ParticlePhysicsBridge particles;
  engine::testing::TestWorld world;
};

TEST_P(HeldWeaponHeapTest, AWarmFrameTakesNothingFromTheHeap) {
  const HeldCase& held = GetParam();
  ASSERT_TRUE(Select(held.weapon));
  for (int i = 0; i < 120; ++i)
    HoldFrame(held.aim);
  size_t worstNew = 0, worstHeap = 0, bulletCalls = 0;
  for (int i = 0; i < 60; ++i) {
    const size_t heapBefore = engine::physics::BulletHeapAllocationCount();
    const size_t callsBefore = engine::physics::BulletAllocationCount();
    engine::testing::AllocationCounter counter;
    HoldFrame(held.aim);
    worstNew = std::max(worstNew, counter.Count());
    worstHeap = std::max(worstHeap, engine::physics::BulletHeapAllocationCount() - heapBefore);
    bulletCalls += engine::physics::BulletAllocationCount() - callsBefore;
  }
  WeaponController::Instance->StopFiringWeapon();
  world.Step();
  // What the pool served instead: shown in the test's properties (--gtest_output=json:F).
  RecordProperty("bullet_allocator_calls_in_60_frames", static_cast<int>(bulletCalls));
  EXPECT_EQ(worstNew, 0u) << "operator new in the worst frame";
  EXPECT_EQ(worstHeap, 0u) << "blocks the physics library took from the heap in the worst frame ("
                           << bulletCalls << " calls into its allocator in 60 frames)";
}

std::string CaseName(const ::testing::TestParamInfo<HeldCase>& held) {
  return held.param.what;
}

INSTANTIATE_TEST_SUITE_P(
    Room, HeldWeaponHeapTest,
    ::testing::Values(HeldCase{"LaserOnTheBackWall", "Laser", {1.5f, 2.5f, 4.99f}},
                      HeldCase{"AttractorAmongTheProps", "Attractor", {-0.5f, 1.5f, 3.0f}},
                      HeldCase{"LaserMeltingTheBrickWall", "Laser", {-4.35f, 1.5f, 2.0f}}),
    CaseName);

}  // namespace
}  // namespace Brakkon::test
