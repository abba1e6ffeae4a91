// A held minigun whose bullets strike the wall, once its pools are warm: a frame takes nothing
// from the system heap, neither through operator new nor through the physics library, whose
// bullets' bodies, shapes and broadphase entries come back from its pool.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/event_log.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/testing/allocation_counter.h"
#include "tests/weapons/arsenal_fixture.h"
#include "weapons/projectile_multishot.h"

namespace Brakkon::test {
namespace {

class MinigunHeapTest : public ArsenalFixture {};

TEST_F(MinigunHeapTest, AWarmFrameOfAHeldMinigunTakesNothingFromTheHeap) {
  ASSERT_TRUE(HoldMinigunUntilWarm());
  engine::EventLog::Close();  // measured as the game runs, without the test's event capture
  size_t worstNew = 0, worstHeap = 0, calls = 0;
  for (int i = 0; i < 120; ++i) {
    const size_t heapBefore = engine::physics::BulletHeapAllocationCount();
    const size_t callsBefore = engine::physics::BulletAllocationCount();
    engine::testing::AllocationCounter counter;
    world.Step();
    worstNew = std::max(worstNew, counter.Count());
    worstHeap = std::max(worstHeap, engine::physics::BulletHeapAllocationCount() - heapBefore);
    calls += engine::physics::BulletAllocationCount() - callsBefore;
  }
  world.Release(kCentre);
  RecordProperty("bullet_allocator_calls_in_120_frames", static_cast<int>(calls));
  EXPECT_GT(calls, 0u) << "the bullets' bodies come and go through the physics library";
  EXPECT_EQ(worstNew, 0u) << "operator new in the worst frame";
  EXPECT_EQ(worstHeap, 0u) << "blocks the physics library took from the heap in the worst frame";
}

}  // namespace
}  // namespace Brakkon::test
