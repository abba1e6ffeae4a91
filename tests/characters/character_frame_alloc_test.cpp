// Dummies cost no allocation per frame once running: standing and idling, and lying with
// no gravity, where every frame knocks them down again and restarts the get-up wait.

#include "characters_fixture.h"
#include "engine/testing/allocation_counter.h"

namespace Brakkon::test {
namespace {

TEST_F(CharactersTest, StandingDummiesAllocateNothingPerFrame) {
  for (int i = 0; i < 3; ++i)
    ASSERT_NE(SpawnDummy("Characters/Dummy", {static_cast<float>(i) * 2, 0, 0}), nullptr);
  world.Step(100);
  engine::testing::AllocationCounter counter;
  world.Step(600);  // 12 s: several idle changes
  EXPECT_EQ(counter.Count(), 0u);
}

TEST_F(CharactersTest, DummiesKnockedDownEveryFrameAllocateNothing) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::Physics::SetGravity({0, 0, 0});
  world.Step(100);
  ASSERT_TRUE(c->IsRagdoll());
  engine::testing::AllocationCounter counter;
  world.Step(200);
  EXPECT_EQ(counter.Count(), 0u);
}

}  // namespace
}  // namespace Brakkon::test
