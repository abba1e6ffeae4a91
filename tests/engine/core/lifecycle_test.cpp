/*
 * Puts components through creation, activation, frames and destruction, and compares the text
 * journal that Recorder writes with the hook order expected. The journal is a single global, so
 * the fixture empties it before each test and the tests empty it again after their setup. Hooks
 * caused by AddComponent and SetActive show up at once, while Start, the per-frame hooks and
 * queued destruction need a world Step.
 */
#include <gtest/gtest.h>

#include "engine/testing/test_world.h"
#include "recorder.h"

namespace engine::testing {
namespace {

using Lines = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { gJournal.Clear(); }
  TestWorld world{0.02};  // one physics step per frame
};

// Awake and OnEnable run inside AddComponent, before any Step. Start waits for the first frame,
// comes ahead of even FixedUpdate, and is absent from the second frame.
TEST_F(LifecycleTest, RunsHooksInFrameOrder) {
  SceneObject* o = world.Spawn("o");
  o->AddComponent<Recorder>();
  EXPECT_EQ(gJournal.lines, (Lines{"r:Awake", "r:OnEnable"}));
  gJournal.Clear();
  world.Step();
  EXPECT_EQ(gJournal.lines, (Lines{"r:Start", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));
  gJournal.Clear();
  world.Step();
  EXPECT_EQ(gJournal.lines, (Lines{"r:FixedUpdate", "r:Update", "r:LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
  SceneObject* o = world.Spawn("o");
  o->SetActive(false);
  o->AddComponent<Recorder>();
  world.Step();
  EXPECT_TRUE(gJournal.lines.empty());
  o->SetActive(true);
  EXPECT_EQ(gJournal.lines, (Lines{"r:Awake", "r:OnEnable"}));
  o->SetActive(false);
  o->SetActive(true);
  // The journal was not cleared, so the first two lines are from the earlier activation; switching
  // off and on again adds no second Awake.
  EXPECT_EQ(gJournal.lines, (Lines{"r:Awake", "r:OnEnable", "r:OnDisable", "r:OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrames) {
  SceneObject* o = world.Spawn("o");
  auto* r = o->AddComponent<Recorder>();
  r->SetEnabled(false);
  gJournal.Clear();
  world.Step(2);
  EXPECT_TRUE(gJournal.lines.empty());
  r->SetEnabled(true);
  world.Step();
  // Start was still owed from before the component was disabled, so it runs in the first enabled
  // frame.
  EXPECT_EQ(gJournal.lines,
            (Lines{"r:OnEnable", "r:Start", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));
}

TEST_F(LifecycleTest, ChildDeactivatesWithParent) {
  SceneObject* parent = world.Spawn("p");
  SceneObject* child = world.Spawn("c", parent);
  child->AddComponent<Recorder>()->label = "c";
  gJournal.Clear();
  parent->SetActive(false);
  // The child keeps its own flag; only the state combined with its ancestors changes.
  EXPECT_TRUE(child->IsActiveSelf());
  EXPECT_FALSE(child->IsActiveInHierarchy());
  EXPECT_EQ(gJournal.lines, (Lines{"c:OnDisable"}));
}

class Destroyer : public Component {
  BRAKKON_COMPONENT(Destroyer)
 public:
  Ref<SceneObject> victim;
  bool sawVictimAfterDestroy = false;
  void Update() override {
    if (SceneObject* v = victim.Get()) {
      GetEngine().Destroy(v);
      sawVictimAfterDestroy = victim.Get() != nullptr;  // still there until the frame ends
    }
  }
};

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndRefsReadEmpty) {
  SceneObject* victim = world.Spawn("victim");
  SceneObject* child = world.Spawn("child", victim);
  Ref<Recorder> rec = child->AddComponent<Recorder>();
  Ref<SceneObject> childRef = child;
  auto* d = world.Spawn("d")->AddComponent<Destroyer>();
  d->victim = victim;
  // Counted after the Destroyer exists, so the difference comes from the victim's tree alone.
  const size_t before = Object::LiveCount();
  gJournal.Clear();
  world.Step();
  EXPECT_TRUE(d->sawVictimAfterDestroy);
  EXPECT_FALSE(d->victim);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(rec);
  // A handle whose target has died reads empty, yet it still differs from one that was never set.
  EXPECT_FALSE(rec.Unset());
  // victim + its Transform, child + Transform + Recorder.
  EXPECT_EQ(Object::LiveCount(), before - 5);
  // Guards the unsigned subtraction below. Frame hooks may come earlier in the same Step, so only
  // the last two lines are checked.
  ASSERT_GE(gJournal.lines.size(), 2u);
  EXPECT_EQ(gJournal.lines[gJournal.lines.size() - 2], "r:OnDisable");
  EXPECT_EQ(gJournal.lines.back(), "r:OnDestroy");
}

TEST_F(LifecycleTest, DestroyTwiceAndDestroyComponentAreSafe) {
  SceneObject* o = world.Spawn("o");
  auto* r = o->AddComponent<Recorder>();
  world->Destroy(r);
  world->Destroy(r);
  world.Step();
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  // The second request in the same frame must not run the hook again.
  EXPECT_EQ(std::count(gJournal.lines.begin(), gJournal.lines.end(), "r:OnDestroy"), 1);
  world->Destroy(o);
  world->Destroy(o);
  world.Step();
  EXPECT_EQ(world->FindObject("o"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsGameTime) {
  Ref<SceneObject> o = world.Spawn("o");
  world->Destroy(o.Get(), 0.1f);
  world.Step(4);  // 0.08 s
  EXPECT_TRUE(o);
  // Six frames make 0.12 s, so the test does not hinge on how 5 x 0.02 rounds against 0.1.
  world.Step(2);
  EXPECT_FALSE(o);
}

TEST_F(LifecycleTest, OnlyComponentsWithFrameWorkJoinFrameLists) {
  EXPECT_EQ(TypeOf<Quiet>().hooks, 0u);
  // The match is exact: Recorder's Awake, Start and OnEnable overrides add no bits.
  EXPECT_EQ(TypeOf<Recorder>().hooks, kHookUpdate | kHookFixedUpdate | kHookLateUpdate);
  EXPECT_EQ(TypeOf<Destroyer>().hooks, kHookUpdate);
}

TEST_F(LifecycleTest, TimeScaleSlowsPhysicsSteps) {
  world.Spawn("o")->AddComponent<Recorder>();
  world->GetClock().SetTimeScale(0.2f);
  TestWorld& w = world;
  gJournal.Clear();
  // 50 frames of 0.02 s real = 1 s real = 0.2 s game = 10 physics steps.
  w.Step(50);
  // Each frame adds 0.02 x 0.2 = 0.004 s of game time, so a 0.02 s physics step falls due every
  // fifth frame.
  EXPECT_EQ(std::count(gJournal.lines.begin(), gJournal.lines.end(), "r:FixedUpdate"), 10);
  EXPECT_EQ(std::count(gJournal.lines.begin(), gJournal.lines.end(), "r:Update"), 50);
  EXPECT_NEAR(world->GetClock().GameTime(), 0.2, 1e-6);
  EXPECT_NEAR(world->GetClock().UnscaledTime(), 1.0, 1e-6);
}

}  // namespace
}  // namespace engine::testing
