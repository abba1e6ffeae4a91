// The steady-state frame must not allocate: this binary counts every global allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/event.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"

namespace engine::testing {
namespace {

inline Event<int> onTickE;

class Ticker : public Component {
  BRAKKON_COMPONENT(Ticker)
 public:
  int ticks = 0;
  int heard = 0;
  void OnEnable() override { onTickE.Subscribe(this, &Ticker::Hear); }
  void OnDisable() override { onTickE.Unsubscribe(this, &Ticker::Hear); }
  void Hear(int v) { heard += v; }
  void Update() override {
    ++ticks;
    GetTransform().Rotate({0, 1, 0});
    onTickE.Raise(1);
  }
  void FixedUpdate() override { GetTransform().Translate({0, 0.01f, 0}); }
  Routine Pulse() {
    for (;;) {
      co_await WaitSeconds(0.1);
      GetTransform().SetLocalScale(GetTransform().GetLocalScale() * 1.0001f);
      co_await NextFrame();
      co_await WaitPhysicsStep();
    }
  }
  Routine Fuse() {
    co_await WaitSeconds(0.05);
    co_await WaitEndOfFrame();
  }
};

TEST(FrameAllocationTest, SteadyStateFrameAllocatesNothing) {
  TestWorld world(1.0 / 60.0);
  std::vector<Ticker*> tickers;
  for (int i = 0; i < 200; ++i) {
    SceneObject* parent = world.Spawn("p");
    auto* t = world.Spawn("c", parent)->AddComponent<Ticker>();
    tickers.push_back(t);
  }
  world.Step();
  for (Ticker* t : tickers)
    t->StartRoutine(t->Pulse());
  // Warm-up: routines started and finished every frame reuse their frames after this.
  for (int i = 0; i < 30; ++i) {
    tickers[static_cast<size_t>(i)]->StartRoutine(tickers[static_cast<size_t>(i)]->Fuse());
    world.Step();
  }
  const size_t before = engine::testing::AllocationCount();
  for (int i = 0; i < 120; ++i) {
    tickers[static_cast<size_t>(i)]->StartRoutine(tickers[static_cast<size_t>(i)]->Fuse());
    world.Step();
  }
  EXPECT_EQ(engine::testing::AllocationCount() - before, 0u);
  EXPECT_EQ(tickers[0]->ticks, 151);
  EXPECT_EQ(tickers[0]->heard, 151 * 200);
}

// An effect that removes itself when done is destroyed in a frame of play: once one tree has
// been destroyed, destroying another (of up to as many objects) allocates nothing.
TEST(FrameAllocationTest, DestroyingAnObjectTreeAllocatesNothingOnceWarm) {
  TestWorld world(1.0 / 60.0);
  const auto makeTree = [&](int children) {
    SceneObject* root = world.Spawn("Effect");
    for (int i = 0; i < children; ++i)
      world.Spawn("Part", world.Spawn("Group", root));
    return root;
  };
  SceneObject* first = makeTree(8);
  SceneObject* second = makeTree(8);
  SceneObject* smaller = makeTree(3);
  world.Step();
  world->Destroy(*first);
  world.Step();
  const Ref<SceneObject> secondRef(second), smallerRef(smaller);
  AllocationCounter allocations;
  world->Destroy(*second);
  world->Destroy(*smaller);
  world.Step();
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_FALSE(secondRef.Get());
  EXPECT_FALSE(smallerRef.Get());
}

}  // namespace
}  // namespace engine::testing
