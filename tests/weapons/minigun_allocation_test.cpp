// A held minigun once its pools are warm: its pooled bullets, flashes and tracers allocate
// nothing frame after frame, through operator new, while the bullets strike the wall.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/event_log.h"
#include "engine/physics/bullet_allocations.h"

#include "engine/testing/allocation_counter.h"
#include "tests/weapons/arsenal_fixture.h"
#include "weapons/projectile_multishot.h"

namespace Brakkon::test {
namespace {

size_t CountOf(const std::string& text, const std::string& key) {
  size_t n = 0;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    ++n;
  return n;
}

class MinigunAllocationTest : public ArsenalFixture {};

TEST_F(MinigunAllocationTest, HeldMinigunAllocatesNothingOnceItsPoolsAreWarm) {
  ASSERT_TRUE(HoldMinigunUntilWarm());
  // Measured as the game runs, without the test's event capture (it writes each event out).
  engine::EventLog::Close();
  engine::physics::CountBulletAllocations();
  const size_t physicsBefore = engine::physics::BulletAllocationCount();
  size_t allocations = 0;
  {
    engine::testing::AllocationCounter counter;
    world.Simulate(2.0);
    allocations = counter.Count();
  }
  const size_t physicsAllocations = engine::physics::BulletAllocationCount() - physicsBefore;
  EXPECT_EQ(allocations, 0u);
  // Bullet's own allocator: a pooled bullet's body, shape and broadphase entry are made anew
  // each time it comes back (about ten allocations); bounded so that it cannot grow.
  std::string text;
  engine::EventLog::OpenInMemory(text);
  world.Simulate(1.0);
  const size_t launchedInASecond = CountOf(text, "\"event\":\"bullet_launched\"");
  world.Release(kCentre);
  EXPECT_GT(launchedInASecond, 25u) << "still firing";
  EXPECT_LE(physicsAllocations, launchedInASecond * 2 * 12)
      << physicsAllocations << " physics allocations in two seconds";
}

}  // namespace
}  // namespace Brakkon::test
