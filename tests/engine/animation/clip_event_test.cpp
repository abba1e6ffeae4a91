/*
 * Checks when clip events are called, in what order and on which components. Each test sets a
 * controller and moves time by steps of 1/8 s or by Evaluate; the animator compares the time
 * passed with the event times of its clips and calls the operations registered under those names
 * on components of its object. Jaw records frame, pose and arguments, and Tail adds a second
 * receiver for the same name. Both must be registered before events can reach them, which the test
 * class does when it is constructed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "tests/engine/animation/animation_fixture.h"

namespace engine::testing {
namespace {

// Records when its operations are called by clip events.
class Jaw : public Component {
  BRAKKON_COMPONENT(Jaw)
 public:
  std::vector<uint64_t> bites;  // frame numbers
  std::vector<std::string> steps;
  // Starts outside the arm's range of 0 to 8, so a value that was never recorded can't pass for a
  // pose.
  float armXAtBite = -1;
  Animator* replay = nullptr;  // when set, a bite restarts this state

  // Reads the bone during the call, which shows whether the pose was written before the events
  // went out. When replay is set, it changes the animator's state from within that animator's own
  // event call.
  void BiteCheck() {
    bites.push_back(GetEngine().GetClock().FrameCount());
    armXAtBite = GetTransform().Find("Arm")->GetLocalPosition().x;
    if (replay) replay->Play("Bite");
  }
  // Flattens the arguments to "string:int:clip:state" so that one comparison covers content and
  // order. An event without a string or int gives an empty text and 0, as in "right:0:Walk:Walk".
  void Step(const AnimationEventArgs& e) {
    steps.push_back(std::string(e.stringParameter) + ":" + std::to_string(e.intParameter) + ":" +
                    std::string(e.clip) + ":" + std::string(e.state));
  }
  template <class F>
  static void DeclareAnimationEvents(F& f) {
    // The names are those used as "function" in the clip JSON and need not match the method names.
    f("BiteCheck", &Jaw::BiteCheck);
    f("Step", &Jaw::Step);
  }
};

// Another type registering the same name: both are called.
class Tail : public Component {
  BRAKKON_COMPONENT(Tail)
 public:
  int bites = 0;
  void OnBite() { ++bites; }
};

class ClipEvents : public AnimatorFixture {
 protected:
  // Runs for each test in the process, while the tests expect one call per event, so registering
  // the same types again must not add up.
  ClipEvents() {
    AnimationEvents::Register<Jaw>();
    // Registers Tail by hand, the other way besides DeclareAnimationEvents. The cast relies on the
    // operation being registered for Tail's type.
    AnimationEvents::Add(TypeOf<Tail>(), "BiteCheck", [](Component& c, const AnimationEventArgs&) {
      static_cast<Tail&>(c).OnBite();
    });
    jaw = root->AddComponent<Jaw>();
  }
  Jaw* jaw = nullptr;
};

// A 1 s looping bite with the bite half-way, the arm sliding from 0 to 8 over the loop.
constexpr const char* kLoopingBite = R"({
  "clips": {"Bite": {"length": 1, "loop": true,
    "curves": [{"path": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [1, 8, 0, 0]]}],
    "events": [{"time": 0.5, "function": "BiteCheck"}]}},
  "layers": [{"name": "Base", "states": [{"name": "Bite", "clip": "Bite"}]}]})";

TEST_F(ClipEvents, AreCalledOncePerLoopAtTheFrameThatReachesThem) {
  Use(kLoopingBite);
  world.Step(24);  // 3 s at 1/8 s: the bite at 0.5, 1.5 and 2.5 s, frames 4, 12 and 20
  EXPECT_EQ(jaw->bites, (std::vector<uint64_t>{4, 12, 20}));
  EXPECT_FLOAT_EQ(jaw->armXAtBite, 4) << "the operation sees this frame's pose";
}

TEST_F(ClipEvents, ComeInTheOrderTheClipPassesThemAcrossTheEndOfALoop) {
  Use(R"({"clips": {"Walk": {"length": 1, "loop": true, "events": [
      {"time": 0.05, "function": "Step", "string": "left"},
      {"time": 0.9, "function": "Step", "string": "right"}]}},
    "layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "Walk"}]}]})");
  // Starting at 0.8 must not call the event at 0.05 that was skipped, which the check for an empty
  // list confirms.
  animator->Play("Walk", 0, 0.8f);
  animator->Evaluate(0);
  ASSERT_TRUE(jaw->steps.empty());
  // The move passes 0.9 and then, in the next loop, 1.05. So "right" comes before "left", although
  // "left" is earlier in the clip.
  animator->Evaluate(0.3f);  // 0.8 -> 1.1
  EXPECT_EQ(jaw->steps, (std::vector<std::string>{"right:0:Walk:Walk", "left:0:Walk:Walk"}));
}

TEST_F(ClipEvents, ReachAllRegisteredReceiversButNotDisabledOnes) {
  auto* tail = root->AddComponent<Tail>();
  Use(kLoopingBite);
  world.Step(4);
  EXPECT_EQ(jaw->bites.size(), 1u);
  EXPECT_EQ(tail->bites, 1);
  // The second bite, at 1.5 s, must reach only Tail.
  jaw->SetEnabled(false);
  world.Step(8);
  EXPECT_EQ(jaw->bites.size(), 1u);
  EXPECT_EQ(tail->bites, 2);
}

TEST_F(ClipEvents, ReachComponentsAddedAfterTheAnimatorStarted) {
  Use(kLoopingBite);
  world.Step(2);
  // Added after two frames and before the bite in the fourth, so receivers can't be collected once
  // when the animator starts.
  auto* tail = root->AddComponent<Tail>();
  world.Step(2);
  EXPECT_EQ(tail->bites, 1);
}

TEST_F(ClipEvents, AtTheStartAndEndOfAOneShotClipFireOnce) {
  Use(R"({
    "clips": {"Turn": {"length": 0.5, "curves": [{"path": "Arm", "property": "position", "keys": [[0, 0, 0, 0]]}],
      "events": [{"time": 0, "function": "Step", "string": "start", "int": 1},
                 {"time": 0.5, "function": "Step", "string": "end", "int": 2}]}},
    "layers": [{"name": "Base", "states": [{"name": "Turning", "clip": "Turn"}]}]})");
  // The first frame covers 0 to 0.125 s and must include the event at 0 itself.
  world.Step();
  EXPECT_EQ(jaw->steps, (std::vector<std::string>{"start:1:Turn:Turning"}));
  // The time runs far past the clip's 0.5 s while the pose holds, yet the end event must not
  // repeat.
  world.Step(10);
  EXPECT_EQ(jaw->steps, (std::vector<std::string>{"start:1:Turn:Turning", "end:2:Turn:Turning"}));
}

TEST_F(ClipEvents, AnOperationMayRestartTheState) {
  jaw->replay = animator;
  Use(kLoopingBite);
  // The restart must survive the rest of the step, so the time reads 0 afterwards. The next bite
  // then comes four frames later, in frame 8 and not 12.
  world.Step(4);  // bite, which plays Bite from its start
  EXPECT_EQ(jaw->bites.size(), 1u);
  EXPECT_NEAR(animator->GetNormalizedTime(0), 0, 1e-6);
  world.Step(4);
  EXPECT_EQ(jaw->bites, (std::vector<uint64_t>{4, 8}));
}

TEST_F(ClipEvents, WithoutReceiverAreLoggedOnce) {
  LogRecorder log;
  Use(R"({"clips": {"Roar": {"length": 1, "loop": true, "events": [{"time": 0.1, "function": "Roar"}]}},
    "layers": [{"name": "Base", "states": [{"name": "Roar", "clip": "Roar"}]}]})");
  // The 2.5 s pass the event at 0.1, 1.1 and 2.1, three calls without a receiver that may give one
  // line.
  world.Step(20);
  size_t count = 0;
  for (const std::string& l : log.lines)
    count += l.find("'Roar'") != std::string::npos;
  EXPECT_EQ(count, 1u);
}

TEST_F(ClipEvents, FollowTheStatesOfLayersThatCount) {
  Use(R"({"parameters": [{"name": "Bite", "type": "trigger"}],
    "clips": {"Idle": {"length": 1, "loop": true},
              "Bite": {"length": 1, "events": [{"time": 0.25, "function": "BiteCheck"}]}},
    "layers": [
      {"name": "Base", "states": [{"name": "Idle", "clip": "Idle"}]},
      {"name": "Mouth", "weight": 0, "states": [
        {"name": "Idle", "clip": "Idle",
         "transitions": [{"to": "Bite", "conditions": [{"parameter": "Bite", "mode": "trigger"}]}]},
        {"name": "Bite", "clip": "Bite"}]}]})");
  // Mouth still runs its states at weight 0: it enters Bite and passes the event at 0.25 with no
  // call. Playing Bite again at weight 1 calls it once.
  animator->SetTrigger("Bite");
  world.Step(4);
  EXPECT_TRUE(animator->IsInState(1, "Bite"));
  EXPECT_TRUE(jaw->bites.empty()) << "a layer of weight 0 calls nothing";
  animator->SetLayerWeight(1, 1);
  animator->Play("Bite", 1);
  world.Step(2);
  EXPECT_EQ(jaw->bites.size(), 1u);
}

}  // namespace
}  // namespace engine::testing
