// Animators in their steady state must not allocate: this binary counts every allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"

namespace engine::testing {
namespace {

// Receives the event of clip A. Its total proves that events were still delivered, so a count of
// zero allocations can't come from animators standing idle.
class Counter : public Component {
  BRAKKON_COMPONENT(Counter)
 public:
  int steps = 0;
  void Step(const AnimationEventArgs& e) { steps += e.intParameter; }
  template <class F>
  static void DeclareAnimationEvents(F& f) {
    f("Step", &Counter::Step);
  }
};

// Two layers, a nested blend tree, cross-fades back and forth and an event every loop.
constexpr const char* kController = R"({
  "parameters": [{"name": "X", "type": "float"}, {"name": "Y", "type": "float"},
                 {"name": "Swap", "type": "trigger"}],
  "clips": {
    "A": {"length": 0.5, "loop": true, "curves": [
      {"path": "Arm", "property": "position", "interpolation": "smooth", "keys": [[0, 0, 0, 0], [0.25, 1, 2, 0], [0.5, 0, 0, 0]]},
      {"path": "Arm/Hand", "property": "rotation", "keys": [[0, 0, 0, 0], [0.5, 0, 90, 0]]}],
      "events": [{"time": 0.1, "function": "Step", "int": 1}]},
    "B": {"length": 0.3, "loop": true, "curves": [
      {"path": "Arm", "property": "scale", "keys": [[0, 1, 1, 1], [0.3, 2, 2, 2]]}]},
    "C": {"length": 0.7, "loop": true, "curves": [
      {"path": "Arm/Hand", "property": "rotation", "interpolation": "smooth", "keys": [[0, 10, 0, 0], [0.7, 0, 0, 30]]}]}
  },
  "layers": [
    {"name": "Base", "states": [
      {"name": "One", "clip": "A", "transitions": [{"to": "Two", "duration": 0.1, "conditions": [{"parameter": "Swap", "mode": "trigger"}]}]},
      {"name": "Two", "blendTree": {"parameter": "X", "children": [
        {"threshold": 0, "clip": "A"},
        {"threshold": 1, "blendTree": {"parameter": "Y", "children": [{"threshold": 0, "clip": "B"}, {"threshold": 1, "clip": "C"}]}}]},
       "transitions": [{"to": "One", "duration": 0.1, "conditions": [{"parameter": "Swap", "mode": "trigger"}]}]}]},
    {"name": "Over", "weight": 0.5, "states": [{"name": "C", "clip": "C"}]},
    {"name": "Add", "weight": 0.3, "blending": "additive", "states": [{"name": "B", "clip": "B"}]}
  ]})";

TEST(AnimatorAllocationTest, SteadyStateFramesAllocateNothing) {
  AnimationEvents::Register<Counter>();
  TestWorld world(1.0 / 60.0);
  ControllerLoad load = ParseAnimatorController(kController, "alloc.json");
  ASSERT_TRUE(load.Ok()) << load.error;
  std::vector<Animator*> animators;
  std::vector<Counter*> counters;
  // Arm and Hand are spawned as a chain under the root so that the clip paths "Arm" and "Arm/Hand"
  // resolve. The Counter sits on the root, beside the Animator whose events it receives.
  for (int i = 0; i < 50; ++i) {
    SceneObject* root = world.Spawn("Rig");
    world.Spawn("Hand", world.Spawn("Arm", root));
    auto* a = root->AddComponent<Animator>();
    a->SetController(load.controller);
    animators.push_back(a);
    counters.push_back(root->AddComponent<Counter>());
  }
  // One id serves all 50 animators because they share the same controller.
  const int swap = animators[0]->GetParameterId("Swap");
  auto frame = [&](int i) {
    for (Animator* a : animators) {
      // X and Y each sweep between 0 and 1, the whole threshold range of the nested trees, at
      // different rates, so the mix of A, B and C keeps changing.
      a->SetFloat("X", 0.5f + 0.5f * std::sin(i * 0.1f));
      a->SetFloat("Y", 0.5f + 0.5f * std::cos(i * 0.07f));
      // Twenty frames are 1/3 s, longer than the 0.1 s fade, so a fade is over before the next
      // trigger. The warm-up swaps at frames 0, 20 and 40, which takes both directions before
      // counting starts.
      if (i % 20 == 0) a->SetTrigger(swap);
    }
    world.Step();
  };
  for (int i = 0; i < 60; ++i)
    frame(i);  // warm-up: binding and first use
  // Read after the warm-up, since setup and first use may allocate. The measured window is 240
  // frames, or 4 s, with twelve swaps.
  const size_t before = engine::testing::AllocationCount();
  for (int i = 60; i < 300; ++i)
    frame(i);
  EXPECT_EQ(engine::testing::AllocationCount() - before, 0u);
  // The event carries the int 1, so steps is the number of calls, those of the warm-up included.
  EXPECT_GT(counters[0]->steps, 5) << "events kept firing";
}

}  // namespace
}  // namespace engine::testing
