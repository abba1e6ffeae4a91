// A break in a warm furnished room allocates nothing: the breakables have made room for
// their broken versions in the frames after the room started. Counted as the benchmarks
// do, with operator new replaced; the physics library's own allocations are counted apart
// and only reported (it still makes the pieces' bodies, shapes and broadphase proxies).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destruction/breakable.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/testing/allocation_counter.h"
#include "tests/destruction/breakable/furnished_room_fixture.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

class WarmBreakTest : public FurnishedRoomTest {
 protected:
  static void SetUpTestSuite() { engine::physics::CountBulletAllocations(); }

  /// The intact breakables of the room that swap to a broken version. Explosive ones are
  /// left out: their first blast warms the blast walk's and the camera shake's scratch.
  std::vector<Breakable*> Swapping() const {
    std::vector<Breakable*> all, swapping;
    RoomController::instance->SpawnedActiveRoom()->GetComponentsInChildren(all, true);
    for (Breakable* b : all)
      if (!b->_window && !b->_explosive && !b->broken && b->_brokenVersion.Get())
        swapping.push_back(b);
    return swapping;
  }

  /// The next copy of the room is made ahead in the frames after the room starts (its own
  /// work, which allocates); breaks are measured once it is done.
  void WaitForTheNextRoomCopy() {
    for (int i = 0; i < 600 && !RoomController::instance->PreparedRoomReady(); ++i)
      world.Step();
    ASSERT_TRUE(RoomController::instance->PreparedRoomReady());
  }

  /// Breaks each one in turn and expects neither the break nor the frame after it to
  /// allocate.
  void ExpectEachBreakAllocatesNothing() {
    const std::vector<Breakable*> swapping = Swapping();
    ASSERT_GE(swapping.size(), 5u);
    // What a player's run writes is no part of the game's cost (the log is closed there).
    engine::EventLog::Close();
    for (Breakable* b : swapping) {
      SCOPED_TRACE(b->GetSceneObject().GetName());
      EXPECT_TRUE(b->BreakPrepared());
      engine::testing::AllocationCounter allocations;
      const size_t physicsBefore = engine::physics::BulletAllocationCount();
      b->Break(1e6f);
      world.Step();
      EXPECT_TRUE(b->broken);
      EXPECT_EQ(allocations.Count(), 0u);
      RecordProperty(b->GetSceneObject().GetName() + " physics library allocations",
                     std::to_string(engine::physics::BulletAllocationCount() - physicsBefore));
      world.Step(2);
    }
  }
};

TEST_F(WarmBreakTest, BreaksInAWarmRoomAllocateNothing) {
  world.Step(10);
  WaitForTheNextRoomCopy();
  ExpectEachBreakAllocatesNothing();
}

TEST_F(WarmBreakTest, BreaksInTheFreshRoomAfterAResetAllocateNothing) {
  world.Step(10);
  // Some of the first room broken, so that its retired pieces are in the world too.
  engine::EventLog::Close();
  for (Breakable* b : Swapping())
    b->Break(1e6f);
  world.Step(5);
  RoomController::instance->ResetRoom();
  world.Step(10);
  WaitForTheNextRoomCopy();
  ExpectEachBreakAllocatesNothing();
}

}  // namespace
}  // namespace Brakkon::test
