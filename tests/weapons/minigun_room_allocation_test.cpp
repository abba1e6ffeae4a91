// A held minigun in the furnished room, once its pools are warm, allocates nothing frame after
// frame through operator new while it sweeps the room: its rounds splinter the table, the
// chairs and the crates, break the table, chip the brick wall and strike the floor. The room is
// the game's own scene, built from the shipped content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"
#include "tests/support/furnished_room_scene.h"
#include "weapons/weapon_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// Where a debugger can stop to look at the measured frames' allocations.
[[gnu::noinline]] void MeasuredFramesBegin() {
  asm volatile("");
}

class MinigunRoomAllocationTest : public ::testing::Test {
 protected:
  MinigunRoomAllocationTest() {
    Brakkon::app::RegisterComponentTypes();
    BuildFurnishedRoomScene(world);
    world.Step(30);  // the room settles and its breakables prepare their breaks
  }

  static engine::RaycastHit Aim(const Vec3& point) {
    engine::RaycastHit hit;
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return hit;
    const Vec3 eye = camera->GetTransform().GetPosition();
    engine::Physics::Raycast(eye, (point - eye).Normalized(), hit);
    return hit;
  }
  static WeaponController& Weapons() { return *WeaponController::Instance; }
  static bool Select(const std::string& name) {
    for (const auto& w : Weapons().GetWeapons())
      if (w && w->GetSceneObject().GetName() == name) {
        Weapons().SelectWeapon(w.Get());
        return true;
      }
    return false;
  }

  /// Holds the trigger for `frames` frames, the aim going along `path` at an even pace; the
  /// allocations of each frame when `counts` is given.
  void Hold(const std::vector<Vec3>& path, int frames, std::vector<size_t>* counts = nullptr) {
    for (int i = 0; i < frames; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(std::max(frames - 1, 1)) *
                      static_cast<float>(path.size() - 1);
      const size_t a = std::min(static_cast<size_t>(t), path.size() - 1);
      const size_t b = std::min(a + 1, path.size() - 1);
      const engine::RaycastHit hit = Aim(Vec3::Lerp(path[a], path[b], t - static_cast<float>(a)));
      engine::testing::AllocationCounter allocations;
      Weapons().FireWeapon(hit);
      world.Step();
      if (counts) counts->push_back(allocations.Count());
    }
  }

  Brakkon::app::ParticlePhysicsBridge particles;
  engine::testing::TestWorld world{1.0 / 60.0};
};

TEST_F(MinigunRoomAllocationTest, ASweepOverWoodBrickAndTheFloorAllocatesNothingOnceWarm) {
  ASSERT_NE(WeaponController::Instance.Get(), nullptr);
  ASSERT_TRUE(Select("Minigun"));
  // What a player's run writes out is no part of the game's cost.
  engine::EventLog::Close();
  const Vec3 crates{-3.45f, 1.2f, 1.65f};
  const Vec3 frontChair{0.0f, 0.45f, 1.35f};
  // Two seconds on the crates warm the bullet, flash, splinter and bullet-hole pools.
  Hold({crates}, 120);
  Weapons().StopFiringWeapon();
  world.Step();
  // Then the left of the room and the right, lifting the finger between them: the aim crosses
  // neither the glass (a pane fractures anew on every break) nor the dummies (whose hits are
  // their own) nor the explosive barrels.
  const std::vector<Vec3> left = {
      crates,
      {-4.5f, 1.5f, 2.3f},  // the brick wall
      {-3.5f, 0.0f, 0.8f},  // the floor by the wall
      {-3.9f, 0.2f, 0.6f},  // the card box
      crates,
  };
  const std::vector<Vec3> right = {
      frontChair,
      {1.4f, 0.05f, 0.2f},  // the floor plank
      {0.8f, 0.0f, 0.6f},   // the floor
      frontChair,
  };
  std::vector<size_t> counts;
  counts.reserve(8 * 60 + 1);
  MeasuredFramesBegin();
  Hold(left, 4 * 60, &counts);
  Weapons().StopFiringWeapon();
  world.Step();
  Hold(right, 4 * 60, &counts);  // past a reload: 150 rounds last 7.5 s
  Weapons().StopFiringWeapon();
  world.Step();
  std::string allocating;
  for (size_t i = 0; i < counts.size(); ++i)
    if (counts[i] > 0)
      allocating += " frame " + std::to_string(i) + ": " + std::to_string(counts[i]) + ";";
  EXPECT_TRUE(allocating.empty()) << allocating;
}

}  // namespace
}  // namespace Brakkon::test
