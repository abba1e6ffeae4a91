/*
 * Drives an Animator with small JSON controllers and checks parameters, transitions, layers, blend
 * trees, time and bone ownership by reading back states and the pose of one arm bone. A test hands
 * its controller to Use, then moves on with world.Step, whose frames last 1/8 s, or calls
 * Evaluate(0) to pose the bones again without moving time. Many clips hold the arm at a fixed x,
 * so the arm's x tells which state is playing and how far a blend has come: halfway from 0 to 10
 * reads 5. A parameter set between steps takes effect on states in the next step, while Play
 * switches at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "tests/engine/animation/animation_fixture.h"

namespace engine::testing {
namespace {

// Idle holds the arm at x = 0, Bite at x = 10 for half a second; the Bite trigger starts the
// bite and its end returns to Idle.
std::string BiteController() {
  // Speed, Mode and Grounded drive no transition here. Their defaults differ from zero and false,
  // so reading them back shows that the default was applied. Neither transition has a duration, so
  // both switch within one frame.
  return R"({
    "parameters": [
      {"name": "Speed", "type": "float", "default": 0.5},
      {"name": "Mode", "type": "int", "default": 2},
      {"name": "Grounded", "type": "bool", "default": true},
      {"name": "Bite", "type": "trigger"}
    ],
    "clips": {"Idle": )" +
         HoldX(0) + R"(, "Bite": )" + HoldX(10, 0.5f, false) + R"(},
    "layers": [{"name": "Base", "states": [
      {"name": "Idle", "clip": "Idle",
       "transitions": [{"to": "Bite", "conditions": [{"parameter": "Bite", "mode": "trigger"}]}]},
      {"name": "Bite", "clip": "Bite", "transitions": [{"to": "Idle", "exitTime": 1}]}
    ]}]
  })";
}

using AnimatorParameters = AnimatorFixture;

TEST_F(AnimatorParameters, StartAtTheirDefaultsAndKeepWhatIsSet) {
  Use(BiteController());
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.5f);
  EXPECT_EQ(animator->GetInteger("Mode"), 2);
  EXPECT_TRUE(animator->GetBool("Grounded"));
  // A trigger declared without a default starts unset, and GetBool reads it like a bool.
  EXPECT_FALSE(animator->GetBool("Bite"));

  animator->SetFloat("Speed", 0.75f);
  animator->SetInteger("Mode", -4);
  animator->SetBool("Grounded", false);
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.75f);
  EXPECT_EQ(animator->GetInteger("Mode"), -4);
  EXPECT_FALSE(animator->GetBool("Grounded"));

  // Ids found by name are zero or more, which leaves -1 free to mean that the name is unknown.
  // Setting by id and setting by name reach the same value.
  const int id = animator->GetParameterId("Speed");
  ASSERT_GE(id, 0);
  animator->SetFloat(id, 0.25f);
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.25f);
  EXPECT_EQ(animator->GetParameterId("Nope"), -1);
}

TEST_F(AnimatorParameters, UnknownNamesAndWrongTypesAreLoggedOnceAndChangeNothing) {
  Use(BiteController());
  LogRecorder log;
  // The same misspelt name is set twice but may log only once, so a mistake in per-frame code
  // doesn't flood the log.
  animator->SetFloat("Sped", 3);
  animator->SetFloat("Sped", 4);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.Contains("no parameter 'Sped'"));
  // Reading an unknown name gives 0 and does not create the parameter.
  EXPECT_FLOAT_EQ(animator->GetFloat("Sped"), 0);

  // A value of the wrong type is refused, not converted: Speed keeps its default of 0.5 instead of
  // becoming 7.
  animator->SetInteger("Speed", 7);  // a float, not an int
  EXPECT_TRUE(log.Contains("'Speed' is a float, not an int"));
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.5f);
  animator->SetTrigger("Grounded");  // a bool, not a trigger
  EXPECT_TRUE(animator->GetBool("Grounded"));
  EXPECT_FALSE(animator->GetBool("Bite"));
}

// Use is not called here, so no controller is set. Reads must then give 0, an empty name and no
// layers, and stepping the world must still work.
TEST_F(AnimatorParameters, WithoutAControllerEverythingReadsEmpty) {
  LogRecorder log;
  animator->SetFloat("Speed", 1);
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0);
  EXPECT_EQ(animator->GetCurrentStateName(0), "");
  EXPECT_EQ(animator->GetLayerCount(), 0);
  world.Step(2);
  EXPECT_TRUE(log.Contains("has no controller"));
}

TEST_F(AnimatorParameters, ATriggerFiresOneTransitionAndResets) {
  Use(BiteController());
  // The first frame settles in Idle with the trigger unset, so the switch seen later can only come
  // from the trigger.
  world.Step();
  EXPECT_TRUE(animator->IsInState(0, "Idle"));
  animator->SetTrigger("Bite");
  // Setting the trigger only stores it; the state changes in the next step, which also clears it.
  EXPECT_TRUE(animator->GetBool("Bite"));
  world.Step();
  EXPECT_TRUE(animator->IsInState(0, "Bite"));
  EXPECT_FALSE(animator->GetBool("Bite")) << "the transition uses the trigger up";
  EXPECT_FLOAT_EQ(ArmX(), 10);
  // The bite lasts 0.5 s (4 frames), then its exit time returns to Idle, once.
  world.Step(4);
  EXPECT_TRUE(animator->IsInState(0, "Idle"));
  // Eight more frames are a full second in Idle. If the trigger had survived its transition, Idle
  // would have gone back to Bite.
  world.Step(8);
  EXPECT_TRUE(animator->IsInState(0, "Idle"));
  EXPECT_FLOAT_EQ(ArmX(), 0);
}

TEST_F(AnimatorParameters, ATriggerWaitsUntilATransitionUsesItOrItIsReset) {
  Use(BiteController());
  animator->SetTrigger("Bite");
  world.Step();                  // Idle -> Bite
  animator->SetTrigger("Bite");  // nothing in Bite tests it: it stays set
  // Two frames bring the bite to 0.25 of its 0.5 s, so its exit time has not come and the trigger
  // is still waiting.
  world.Step(2);
  EXPECT_TRUE(animator->IsInState(0, "Bite"));
  EXPECT_TRUE(animator->GetBool("Bite"));
  animator->ResetTrigger("Bite");
  // The bite ends after two of these six frames. The other four run in Idle, where a trigger that
  // was still set would start a second bite.
  world.Step(6);
  EXPECT_TRUE(animator->IsInState(0, "Idle"));
  // Clearing it like a bool works too.
  animator->SetTrigger("Bite");
  // SetBool accepts a trigger parameter, so a trigger can be withdrawn before the step that would
  // have used it.
  animator->SetBool("Bite", false);
  world.Step();
  EXPECT_TRUE(animator->IsInState(0, "Idle"));
}

// ---- Conditions ----

struct ConditionCase {
  // Type and mode are spelt as in the controller JSON, since both are pasted into it.
  const char* type;
  const char* mode;
  // Written into the JSON only for the comparing modes; the 0 in the bool and trigger rows is left
  // out.
  float threshold;
  const char* value;  // JSON default of the parameter
  // Whether state B is current after one frame.
  bool taken;
};

class ConditionModes : public AnimatorFixture,
                       public ::testing::WithParamInterface<ConditionCase> {};

// Builds a controller around one parameter P whose default is the value under test, so nothing has
// to be set from code. A single frame decides whether A moves on to B.
TEST_P(ConditionModes, DecideWhetherATransitionIsTaken) {
  const ConditionCase& c = GetParam();
  const std::string mode = c.mode;
  // The flag modes compare against nothing, so they get no threshold. Holding the mode in a
  // std::string makes these comparisons look at the text, not at pointers.
  const bool hasThreshold = mode != "if" && mode != "ifNot" && mode != "trigger";
  // std::to_string writes six decimals, so 0.1f becomes 0.100000 and reads as the same number as
  // the default "0.1". The rows that test equality at the boundary depend on that.
  const std::string condition =
      std::string(R"({"parameter": "P", "mode": ")") + c.mode + "\"" +
      (hasThreshold ? ", \"threshold\": " + std::to_string(c.threshold) : std::string()) + "}";
  // The default goes in without quotes, so the row's text must itself be valid JSON, such as 0.2,
  // 3 or true.
  Use(std::string(R"({"parameters": [{"name": "P", "type": ")") + c.type + R"(", "default": )" +
      c.value + R"(}],
      "clips": {"A": )" +
      HoldX(0) + R"(, "B": )" + HoldX(1) + R"(},
      "layers": [{"name": "Base", "states": [
        {"name": "A", "clip": "A", "transitions": [{"to": "B", "conditions": [)" +
      condition + R"(]}]},
        {"name": "B", "clip": "B"}]}]})");
  world.Step();
  EXPECT_EQ(animator->IsInState(0, "B"), c.taken) << c.type << " " << c.mode << " " << c.value;
}

// Rows where value and threshold are equal pin down that greater and less are strict: 0.1 against
// 0.1 takes neither transition, nor does int 2 less than 2. The last row shows that a trigger may
// also be tested with "if".
INSTANTIATE_TEST_SUITE_P(AllModes, ConditionModes,
                         ::testing::Values(ConditionCase{"float", "greater", 0.1f, "0.2", true},
                                           ConditionCase{"float", "greater", 0.1f, "0.1", false},
                                           ConditionCase{"float", "less", 0.1f, "0.05", true},
                                           ConditionCase{"float", "less", 0.1f, "0.1", false},
                                           ConditionCase{"int", "greater", 2, "3", true},
                                           ConditionCase{"int", "less", 2, "2", false},
                                           ConditionCase{"int", "equals", 3, "3", true},
                                           ConditionCase{"int", "equals", 3, "4", false},
                                           ConditionCase{"int", "notEqual", 3, "4", true},
                                           ConditionCase{"int", "notEqual", 3, "3", false},
                                           ConditionCase{"bool", "if", 0, "true", true},
                                           ConditionCase{"bool", "if", 0, "false", false},
                                           ConditionCase{"bool", "ifNot", 0, "false", true},
                                           ConditionCase{"bool", "ifNot", 0, "true", false},
                                           ConditionCase{"trigger", "trigger", 0, "true", true},
                                           ConditionCase{"trigger", "if", 0, "false", false}));

// ---- Layers ----

using AnimatorLayers = AnimatorFixture;

// Base holds the arm at (2, 0, 0) facing forward; the "Upper" override layer moves it to
// (10, 0, 0) turned 90 degrees about y; the "Breath" additive layer raises it by up to 4.
constexpr const char* kLayeredController = R"({
  "clips": {
    "Stand": {"length": 1, "loop": true, "curves": [
      {"path": "Arm", "property": "position", "keys": [[0, 2, 0, 0]]},
      {"path": "Arm", "property": "rotation", "keys": [[0, 0, 0, 0]]}]},
    "Reach": {"length": 1, "loop": true, "curves": [
      {"path": "Arm", "property": "position", "keys": [[0, 10, 0, 0]]},
      {"path": "Arm", "property": "rotation", "keys": [[0, 0, 90, 0]]}]},
    "Breathe": {"length": 1, "loop": true, "curves": [
      {"path": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [1, 0, 4, 0]]}]}
  },
  "layers": [
    {"name": "Base", "states": [{"name": "Stand", "clip": "Stand"}]},
    {"name": "Upper", "weight": 0, "states": [{"name": "Reach", "clip": "Reach"}]},
    {"name": "Breath", "weight": 0, "blending": "additive",
     "states": [{"name": "Breathe", "clip": "Breathe"}]}
  ]
})";

// Degrees about y in the arm's local space, to compare with the yaw that the clips write.
float YawOf(const Transform& t) {
  return mathf::WrapAngle(t.GetLocalEulerAngles().y);
}

// Base gives x 2 and yaw 0, Upper gives x 10 and yaw 90. At weight w the arm should be at 2 + 8w
// and turned by 90w, so 0.25 gives x 4 and 22.5 degrees.
TEST_F(AnimatorLayers, WeightsBlendABoneBetweenLayers) {
  Use(kLayeredController);
  ASSERT_EQ(animator->GetLayerCount(), 3);
  EXPECT_EQ(animator->GetLayerIndex("Upper"), 1);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0);

  struct Case {
    float weight, x, yaw;
  };
  for (const Case c : {Case{0, 2, 0}, Case{0.5f, 6, 45}, Case{0.25f, 4, 22.5f}, Case{1, 10, 90}}) {
    animator->SetLayerWeight(1, c.weight);
    // Evaluate(0) applies the new weight without moving time. Each case must start again from Base
    // and not from the pose left by the case before it.
    animator->Evaluate(0);
    EXPECT_NEAR(ArmX(), c.x, 1e-4f) << "weight " << c.weight;
    EXPECT_NEAR(YawOf(arm->GetTransform()), c.yaw, 1e-2f) << "weight " << c.weight;
  }
}

TEST_F(AnimatorLayers, WeightsAreClampedAndTheFirstLayerAlwaysCounts) {
  Use(kLayeredController);
  // Weights outside 0 to 1 are clamped, not refused: 3 becomes 1 and -1 becomes 0.
  animator->SetLayerWeight(1, 3);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 1);
  animator->SetLayerWeight(1, -1);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0);
  // Upper and Breath both have weight 0 here, so x = 2 can only come from the first layer, which
  // counts fully even when its weight is set to 0.
  animator->SetLayerWeight(0, 0);
  animator->Evaluate(0);
  EXPECT_FLOAT_EQ(ArmX(), 2);
  LogRecorder log;
  // The controller has layers 0 to 2, so 7 must be logged and ignored.
  animator->SetLayerWeight(7, 1);
  EXPECT_TRUE(log.Contains("no layer 7"));
}

// Breathe raises y from 0 to 4. Halfway it is 2 above its first frame, and weight 0.5 makes that
// 1. An overriding layer would instead pull x from 2 towards the clip's own 0.
TEST_F(AnimatorLayers, AnAdditiveLayerAddsItsClipsChangeScaledByWeight) {
  Use(kLayeredController);
  animator->SetLayerWeight(2, 0.5f);
  animator->Play("Breathe", 2, 0.5f);  // halfway: 2 above the clip's first frame
  animator->Evaluate(0);
  EXPECT_NEAR(ArmPosition().y, 1, 1e-4f);
  EXPECT_NEAR(ArmX(), 2, 1e-4f);  // the additive clip leaves x alone
}

// Position comes from the lower layer and rotation from the upper one. Although Head has full
// weight, it must not reset the position, because its clip has no position curve.
TEST_F(AnimatorLayers, ChannelsALayerDoesNotAnimatePassThrough) {
  Use(R"({
    "clips": {
      "Walk": {"length": 1, "curves": [{"path": "Arm", "property": "position", "keys": [[0, 3, 0, 0]]}]},
      "Look": {"length": 1, "curves": [{"path": "Arm", "property": "rotation", "keys": [[0, 0, 30, 0]]}]}
    },
    "layers": [
      {"name": "Base", "states": [{"name": "Walk", "clip": "Walk"}]},
      {"name": "Head", "weight": 1, "states": [{"name": "Look", "clip": "Look"}]}
    ]})");
  // Set by hand before the step, so a write to scale by the animator would show.
  arm->GetTransform().SetLocalScale({2, 2, 2});
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(), 3);
  EXPECT_NEAR(YawOf(arm->GetTransform()), 30, 1e-3f);
  EXPECT_EQ(arm->GetTransform().GetLocalScale(), Vec3(2, 2, 2)) << "no clip animates scale";
}

// Mouth names no default state, so it starts in its first, Empty, which has no clip. Full weight
// on a state without curves must not hide the layer below.
TEST_F(AnimatorLayers, AnEmptyStateLetsTheLayersBelowShowThrough) {
  Use(R"({"clips": {"Stand": )" + HoldX(2) + R"(, "Bite": )" + HoldX(10) + R"(},
    "layers": [
      {"name": "Base", "states": [{"name": "Stand", "clip": "Stand"}]},
      {"name": "Mouth", "weight": 1, "states": [{"name": "Empty"}, {"name": "Bite", "clip": "Bite"}]}
    ]})");
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(), 2);
  animator->Play("Bite", 1);
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(), 10);
  // A fade started from code counts the next frame at once: 0.125 of 0.25 s is half of the way
  // from Bite's 10 back to the 2 below, which is 6. The second frame completes it.
  animator->CrossFade("Empty", 0.25f, 1);
  world.Step();
  EXPECT_NEAR(ArmX(), 6, 1e-4f);
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(), 2);
}

// ---- Transitions ----

using AnimatorTransitions = AnimatorFixture;

// Pastes the given transition into state A. A holds x at 0 and B at 10, so a tenth of the arm's x
// is the weight of B. B has no transitions, so an arrival there is final.
std::string FadeController(const char* transition) {
  return std::string(R"({"parameters": [{"name": "Go", "type": "bool"}],
    "clips": {"A": )") +
         HoldX(0) + R"(, "B": )" + HoldX(10) + R"(},
    "layers": [{"name": "Base", "states": [
      {"name": "A", "clip": "A", "transitions": [)" +
         transition + R"(]},
      {"name": "B", "clip": "B"}]}]})";
}

// The fade is found during the second step and starts at zero in that frame. Two more frames are
// 0.25 of 0.5 s, hence 5, and the next gives 7.5. The fourth completes the 0.5 s, and only then
// does B become the current state and the next state's name empty.
TEST_F(AnimatorTransitions, ACrossFadeBlendsFromSourceToDestination) {
  Use(FadeController(
      R"({"to": "B", "duration": 0.5, "conditions": [{"parameter": "Go", "mode": "if"}]})"));
  world.Step();
  animator->SetBool("Go", true);
  world.Step();  // the fade starts: nothing of B yet
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_EQ(animator->GetCurrentStateName(0), "A") << "the source stays current while fading";
  EXPECT_EQ(animator->GetNextStateName(0), "B");
  EXPECT_NEAR(ArmX(), 0, 1e-4f);
  world.Step(2);  // 0.25 of 0.5 s
  EXPECT_NEAR(ArmX(), 5, 1e-4f);
  world.Step();
  EXPECT_NEAR(ArmX(), 7.5f, 1e-4f);
  world.Step();
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_EQ(animator->GetCurrentStateName(0), "B");
  EXPECT_EQ(animator->GetNextStateName(0), "");
  EXPECT_NEAR(ArmX(), 10, 1e-4f);
}

// Exit time is measured in lengths of the state, here 1 s. The sixth frame reaches 0.75 exactly
// and must already leave; B then starts at 0 and takes over none of A's time.
TEST_F(AnimatorTransitions, ExitTimeWaitsForThatPointOfTheState) {
  Use(FadeController(R"({"to": "B", "exitTime": 0.75})"));
  world.Step(5);  // 0.625 s of a 1 s loop
  EXPECT_TRUE(animator->IsInState(0, "A"));
  EXPECT_NEAR(animator->GetNormalizedTime(0), 0.625f, 1e-5f);
  world.Step();  // reaches 0.75
  EXPECT_TRUE(animator->IsInState(0, "B"));
  EXPECT_FLOAT_EQ(animator->GetNormalizedTime(0), 0);
}

// An exit time is a point to pass and not a moment after which the transition stays open. Go turns
// true at 0.875, too late for 0.75, so the next chance is 1.75. At 1.625 the state must still be
// A.
TEST_F(AnimatorTransitions, ExitTimeWithAConditionWaitsForTheNextLoop) {
  Use(FadeController(
      R"({"to": "B", "exitTime": 0.75, "conditions": [{"parameter": "Go", "mode": "if"}]})"));
  world.Step(7);  // 0.875: past this loop's exit point with Go still false
  animator->SetBool("Go", true);
  world.Step(6);  // 1.625
  EXPECT_TRUE(animator->IsInState(0, "A"));
  world.Step();  // 1.75
  EXPECT_TRUE(animator->IsInState(0, "B"));
}

// Hit is a bool and stays true, so its condition holds in each of the three frames. The first
// enters Flinch at 0 and the other two bring it to 0.25. A transition that restarted its own
// destination would leave the time at 0.
TEST_F(AnimatorTransitions, AnyStateTransitionsLeaveEveryStateButNotRestartTheirOwn) {
  Use(R"({"parameters": [{"name": "Hit", "type": "bool"}, {"name": "Next", "type": "trigger"}],
    "clips": {"A": )" +
      HoldX(0) + R"(, "B": )" + HoldX(1) + R"(, "Flinch": )" + HoldX(5) + R"(},
    "layers": [{"name": "Base",
      "anyState": [{"to": "Flinch", "conditions": [{"parameter": "Hit", "mode": "if"}]}],
      "states": [
        {"name": "A", "clip": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "Next", "mode": "trigger"}]}]},
        {"name": "B", "clip": "B"},
        {"name": "Flinch", "clip": "Flinch", "transitions": [{"to": "A", "conditions": [{"parameter": "Hit", "mode": "ifNot"}]}]}]}]})");
  animator->SetTrigger("Next");
  world.Step();
  ASSERT_TRUE(animator->IsInState(0, "B"));
  animator->SetBool("Hit", true);
  world.Step(3);
  EXPECT_TRUE(animator->IsInState(0, "Flinch"));
  EXPECT_NEAR(animator->GetNormalizedTime(0), 0.25f, 1e-5f) << "not restarted every frame";
  // The way back tests Hit with ifNot, so clearing Hit both stops the any-state transition and
  // opens the return to A.
  animator->SetBool("Hit", false);
  world.Step();
  EXPECT_TRUE(animator->IsInState(0, "A"));
}

TEST_F(AnimatorTransitions, PlayAndCrossFadeSwitchStatesFromCode) {
  // The exit time of 5 lies far beyond the frames run here, so the controller's own transition
  // can't interfere with the calls from code.
  Use(FadeController(R"({"to": "B", "exitTime": 5})"));
  animator->Play("B", 0, 0.5f);
  // Play takes effect without a step: state and start time can be read back at once.
  EXPECT_TRUE(animator->IsInState(0, "B"));
  EXPECT_FLOAT_EQ(animator->GetNormalizedTime(0), 0.5f);
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(), 10);
  // Half of the 0.25 s fade passes in one frame, halfway from B's 10 to A's 0. The second frame
  // ends it.
  animator->CrossFade("A", 0.25f);
  world.Step();
  EXPECT_NEAR(ArmX(), 5, 1e-4f);
  world.Step();
  EXPECT_TRUE(animator->IsInState(0, "A"));
  LogRecorder log;
  // An unknown state name must leave the current state as it was, and a layer index out of range
  // reads as an empty name.
  animator->Play("Nowhere");
  EXPECT_TRUE(log.Contains("no state 'Nowhere'"));
  EXPECT_TRUE(animator->IsInState(0, "A"));
  EXPECT_EQ(animator->GetCurrentStateName(5), "");
}

// ---- Blend trees ----

using AnimatorBlendTrees = AnimatorFixture;

// YHit chooses between the inner tree at 0 and High at 1, and XHit chooses within the inner tree.
// For XHit 1 and YHit 0.5 the inner tree gives 10, and halfway from there to High's 20 is 15.
// Values outside the thresholds use the nearest child: XHit -3 gives Left's -10, and YHit -1 gives
// the inner tree alone.
TEST_F(AnimatorBlendTrees, OneDimensionalTreesWeighByTheParameter) {
  Use(R"({"parameters": [{"name": "XHit", "type": "float"}, {"name": "YHit", "type": "float"}],
    "clips": {"Left": )" +
      HoldX(-10) + R"(, "Mid": )" + HoldX(0) + R"(, "Right": )" + HoldX(10) + R"(,
              "High": )" +
      HoldX(20) + R"(},
    "layers": [{"name": "Base", "states": [{"name": "Flinch", "blendTree": {
      "parameter": "YHit", "children": [
        {"threshold": 0, "blendTree": {"parameter": "XHit", "children": [
          {"threshold": -1, "clip": "Left"}, {"threshold": 0, "clip": "Mid"},
          {"threshold": 1, "clip": "Right"}]}},
        {"threshold": 1, "clip": "High"}]}}]}]})");
  struct Case {
    float xHit, yHit, x;
  };
  for (const Case c : {Case{0, 0, 0}, Case{0.5f, 0, 5}, Case{-0.25f, 0, -2.5f}, Case{-3, 0, -10},
                       Case{1, 0.5f, 15}, Case{0, 1, 20}, Case{0, -1, 0}}) {
    animator->SetFloat("XHit", c.xHit);
    animator->SetFloat("YHit", c.yHit);
    animator->Evaluate(0);
    EXPECT_NEAR(ArmX(), c.x, 1e-4f) << "XHit " << c.xHit << " YHit " << c.yHit;
  }
}

// ---- Time ----

using AnimatorTime = AnimatorFixture;

// The arm moves one unit per second for 10 s, so its x reads directly as the seconds the state has
// played.
constexpr const char* kSlideController = R"({
  "clips": {"Slide": {"length": 10, "curves": [
    {"path": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [10, 10, 0, 0]]}]}},
  "layers": [{"name": "Base", "states": [{"name": "Slide", "clip": "Slide"}]}]})";

// Both animators play the same clip, the fixture's on scaled time and the hud's on unscaled time.
// After a real second at scale 0.2 they stand at 0.2 and 1. At scale 0 the first stops while the
// second goes on to 2.
TEST_F(AnimatorTime, UnscaledModeKeepsRealTimeUnderSlowMotion) {
  Use(kSlideController);
  SceneObject* hud = world.Spawn("Hud");
  // Named Arm because the clip's path is looked up below the animator's own object; the hud needs
  // a bone of that name for itself.
  SceneObject* panel = world.Spawn("Arm", hud);
  auto* hudAnimator = hud->AddComponent<Animator>();
  hudAnimator->updateMode = AnimatorUpdateMode::UnscaledTime;
  Use(kSlideController, hudAnimator);

  world->GetClock().SetTimeScale(0.2f);
  world.Step(8);  // one real second
  EXPECT_NEAR(ArmX(), 0.2f, 1e-4f);
  EXPECT_NEAR(panel->GetTransform().GetLocalPosition().x, 1, 1e-4f);
  EXPECT_NEAR(hudAnimator->GetNormalizedTime(0), 0.1f, 1e-5f);

  world->GetClock().SetTimeScale(0);
  world.Step(8);
  EXPECT_NEAR(ArmX(), 0.2f, 1e-4f) << "paused";
  EXPECT_NEAR(panel->GetTransform().GetLocalPosition().x, 2, 1e-4f);
}

// Animator speed, state speed and the value of the state's speed parameter multiply. The result of
// 3 s stays within the 10 s clip, so the pose isn't cut off by the end.
TEST_F(AnimatorTime, SpeedScalesTheAnimatorAndStateSpeedParameterScalesOneState) {
  Use(R"({"parameters": [{"name": "Rate", "type": "float", "default": 0.5}],
    "clips": {"Slide": {"length": 10, "curves": [
      {"path": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [10, 10, 0, 0]]}]}},
    "layers": [{"name": "Base", "states": [
      {"name": "Slide", "clip": "Slide", "speed": 2, "speedParameter": "Rate"}]}]})");
  animator->speed = 3;
  world.Step(8);  // 1 s x 3 x 2 x 0.5
  EXPECT_NEAR(ArmX(), 3, 1e-4f);
}

TEST_F(AnimatorTime, NonLoopingClipsHoldTheirLastFrameAndLoopingClipsWrap) {
  Use(R"({"parameters": [{"name": "Offset", "type": "float", "default": 0.25}],
    "clips": {
      "Once": {"length": 1, "curves": [{"path": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [1, 8, 0, 0]]}]},
      "Cycle": {"length": 1, "loop": true, "curves": [{"path": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [1, 8, 0, 0]]}]}},
    "layers": [{"name": "Base", "states": [
      {"name": "Once", "clip": "Once"},
      {"name": "Cycle", "clip": "Cycle", "cycleOffsetParameter": "Offset"}]}]})");
  world.Step(12);  // 1.5 s
  EXPECT_FLOAT_EQ(ArmX(), 8);
  EXPECT_NEAR(animator->GetNormalizedTime(0), 1.5f, 1e-5f);
  animator->Play("Cycle", 0, 0);
  world.Step(10);  // 1.25 s, plus the offset of 0.25
  EXPECT_NEAR(ArmX(), 4, 1e-4f);
}

// ---- Enabled flag ----

using AnimatorEnabled = AnimatorFixture;

TEST_F(AnimatorEnabled, ADisabledAnimatorLeavesBonesUntouched) {
  Use(kSlideController);
  world.Step(4);
  EXPECT_NEAR(ArmX(), 0.5f, 1e-4f);
  animator->SetEnabled(false);
  // The ragdoll moves the bone; the animator must not pull it back.
  Transform& t = arm->GetTransform();
  t.SetLocalPosition({5, -1, 2});
  t.SetLocalRotation(Quat::Euler(10, 20, 30));
  // Cleared after the moves by hand, so that finding it set later would mean the bone was written
  // to during the steps.
  t.hasChanged = false;
  world.Step(8);
  EXPECT_EQ(t.GetLocalPosition(), Vec3(5, -1, 2));
  EXPECT_FALSE(t.hasChanged);
  EXPECT_NEAR(animator->GetNormalizedTime(0), 0.05f, 1e-5f) << "its time stands still";
  // Parameters and states still answer while it is off.
  EXPECT_EQ(animator->GetCurrentStateName(0), "Slide");
  animator->SetEnabled(true);
  // Time goes on from the 0.5 s at which the animator was disabled, so one frame gives 0.625. The
  // second spent disabled is not caught up.
  world.Step();
  EXPECT_NEAR(ArmX(), 0.625f, 1e-4f);
}

// Hand keeps its local position although its parent moves, and the root stays at the origin.
// Writing a default pose to all objects below the animator would break this.
TEST_F(AnimatorEnabled, AnAnimatorLeavesAloneBonesItsClipsDoNotName) {
  Use(kSlideController);
  SceneObject* hand = world.Spawn("Hand", arm);
  hand->GetTransform().SetLocalPosition({0, 1, 0});
  world.Step(4);
  EXPECT_EQ(hand->GetTransform().GetLocalPosition(), Vec3(0, 1, 0));
  EXPECT_EQ(root->GetTransform().GetLocalPosition(), Vec3(0, 0, 0));
}

// The recorder is created before Use so that it hears the message whether the bones are looked up
// then or in the first step. The curve for Arm in the same clip must still play.
TEST_F(AnimatorEnabled, AMissingBoneIsLoggedAndSkipped) {
  LogRecorder log;
  Use(R"({"clips": {"Wave": {"length": 1, "curves": [
      {"path": "Arm/Hand", "property": "position", "keys": [[0, 1, 0, 0]]},
      {"path": "Arm", "property": "position", "keys": [[0, 2, 0, 0]]}]}},
    "layers": [{"name": "Base", "states": [{"name": "Wave", "clip": "Wave"}]}]})");
  world.Step();
  EXPECT_TRUE(log.Contains("no bone 'Arm/Hand'"));
  EXPECT_FLOAT_EQ(ArmX(), 2);
}

// ---- Copies ----

TEST_F(AnimatorFixture, ACopyAnimatesItsOwnBones) {
  Use(kSlideController);
  // Copying the root copies Arm with it, while the controller is shared between both animators and
  // not duplicated.
  SceneObject* copy = world->Instantiate(*root);
  ASSERT_NE(copy, nullptr);
  auto* copied = copy->GetComponent<Animator>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetController(), animator->GetController());
  // With the original disabled, a movement of its arm could only come from the copy driving the
  // wrong bones. The copy must move its own arm by 1 in the 1 s that follows.
  animator->SetEnabled(false);
  world.Step(8);
  EXPECT_FLOAT_EQ(ArmX(), 0);
  EXPECT_NEAR(copy->Find("Arm")->GetTransform().GetLocalPosition().x, 1, 1e-4f);
}

}  // namespace
}  // namespace engine::testing
