/*
 * Checks the data an animator plays: how curves and clips are sampled, how controller JSON is read
 * and refused, and how a template finds its controller file. ParseAnimatorController turns text
 * into a ControllerLoad that carries either a controller, with names resolved to indices, or an
 * error text that starts with the file name. The table of broken controllers fixes the wording and
 * the field path of those errors. The last tests write real files to a temporary directory and
 * load them through the world, where the controller cache is shared state that has to be cleared
 * between tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/testing/test_world.h"

namespace engine::testing {
namespace {

// ---- Curves ----

TransformCurve Curve(Interpolation interpolation,
                     CurveProperty property = CurveProperty::Position) {
  TransformCurve c;
  c.property = property;
  c.interpolation = interpolation;
  // The gaps of 1 and 2 differ on purpose: a sampler has to divide by the length of the segment it
  // is in. Time 2 is halfway from 1 to 3 and must give y = 10.
  c.times = {0, 1, 3};
  // Rotations are stored as quaternions in a Vec4, not as the Euler angles that the JSON uses.
  if (property == CurveProperty::Rotation)
    c.values = {ToVec4(Quat::Euler(0, 0, 0)), ToVec4(Quat::Euler(0, 90, 0)),
                ToVec4(Quat::Euler(0, 90, 0))};
  else
    c.values = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 20, 0, 0}};
  return c;
}

// Linear at 0.25 gives a quarter of 10. Step keeps the earlier key up to 0.99 and changes exactly
// at 1. Times before the first key or after the last, such as -1 and 9, give the nearest key
// instead of extrapolating.
TEST(AnimationCurve, InterpolatesLinearSmoothAndStep) {
  struct Case {
    Interpolation interpolation;
    float time, x;
  };
  for (const Case c : {Case{Interpolation::Linear, 0.25f, 2.5f}, Case{Interpolation::Linear, 1, 10},
                       Case{Interpolation::Step, 0.99f, 0}, Case{Interpolation::Step, 1, 10},
                       Case{Interpolation::Smooth, 1, 10}, Case{Interpolation::Linear, -1, 0},
                       Case{Interpolation::Smooth, 9, 10}}) {
    EXPECT_NEAR(Curve(c.interpolation).Evaluate(c.time).x, c.x, 1e-4f)
        << static_cast<int>(c.interpolation) << " at " << c.time;
  }
  EXPECT_NEAR(Curve(Interpolation::Linear).Evaluate(2).y, 10, 1e-4f);
}

TEST(AnimationCurve, SmoothCurvesEaseInAndOutAtTheirEnds) {
  TransformCurve c;
  c.interpolation = Interpolation::Smooth;
  c.times = {0, 1};
  c.values = {{0, 0, 0, 0}, {10, 0, 0, 0}};
  EXPECT_NEAR(c.Evaluate(0.25f).x, 1.5625f, 1e-4f);  // 3u^2 - 2u^3 of the rise
  EXPECT_NEAR(c.Evaluate(0.5f).x, 5, 1e-4f);
  EXPECT_NEAR(c.Evaluate(0.75f).x, 8.4375f, 1e-4f);
}

// Averaging the two quaternions component by component would give one shorter than 1, so the
// length shows that the result is normalized. The angle may be off by half a degree, which leaves
// room for an approximate interpolation.
TEST(AnimationCurve, RotationsStayUnitAndTurnEvenly) {
  const TransformCurve c = Curve(Interpolation::Linear, CurveProperty::Rotation);
  const Quat half = ToQuat(c.Evaluate(0.5f));
  EXPECT_NEAR(Quat::Dot(half, half), 1, 1e-5f);
  EXPECT_NEAR(Quat::Angle(half, Quat::Euler(0, 45, 0)), 0, 0.5f);
}

// TimeAt takes a position in clip lengths and returns seconds. For a 2 s loop 1.25 wraps to 0.25,
// which is 0.5 s, and -0.25 wraps to 0.75, which is 1.5 s. Without looping the result stays
// between 0 and the length.
TEST(AnimationClipTime, LoopsWrapAndOneShotsClamp) {
  AnimationClip clip;
  clip.length = 2;
  clip.loop = true;
  EXPECT_FLOAT_EQ(clip.TimeAt(1.25), 0.5f);
  EXPECT_FLOAT_EQ(clip.TimeAt(-0.25), 1.5f);
  clip.loop = false;
  EXPECT_FLOAT_EQ(clip.TimeAt(1.25), 2);
  EXPECT_FLOAT_EQ(clip.TimeAt(-1), 0);
}

// ---- Reading controllers ----

constexpr const char* kGood = R"({
  // Comments are allowed.
  "parameters": [{"name": "Jump", "type": "trigger"}, {"name": "Speed", "type": "float"},
                 {"name": "Grounded", "type": "bool", "default": true}],
  "clips": {
    "Run": {"loop": true, "curves": [
      {"path": "Body/Leg", "property": "rotation", "interpolation": "smooth",
       "keys": [[0, 0, 0, 0], {"time": 0.5, "value": [30, 0, 0]}, [1, 0, 0, 0]]}],
      "events": [{"time": 0.5, "function": "Footstep"}, {"time": 0.1, "function": "Footstep"}]},
    "Jump": {"length": 0.8, "curves": [{"path": "", "property": "position", "keys": [[0, 0, 0, 0], [0.4, 0, 1, 0]]}]}
  },
  "layers": [{"name": "Base", "defaultState": "Run", "states": [
    {"name": "Jump", "clip": "Jump", "transitions": [{"to": "Run", "exitTime": 1, "duration": 0.1}]},
    {"name": "Run", "clip": "Run",
     "transitions": [{"to": "Jump", "conditions": [{"parameter": "Jump", "mode": "trigger"},
                                                   {"parameter": "Grounded", "mode": "if"}]}]}]}]
})";

// The text leaves some things out and others in an awkward order: Run has no length, its events
// are unsorted, and Jump refers to Run before Run is declared.
TEST(AnimatorControllerFile, ReadsParametersClipsLayersAndTransitions) {
  ControllerLoad load = ParseAnimatorController(kGood, "Raptor.json");
  ASSERT_TRUE(load.Ok()) << load.error;
  const AnimatorController& c = *load.controller;
  ASSERT_EQ(c.parameters.size(), 3u);
  EXPECT_EQ(c.parameters[0].type, AnimatorParameterType::Trigger);
  // Defaults of all types share one float field, so a bool that defaults to true is stored as 1.
  EXPECT_FLOAT_EQ(c.parameters[2].defaultValue, 1);
  const AnimationClip& run = c.clips[static_cast<size_t>(c.FindClip("Run"))];
  EXPECT_FLOAT_EQ(run.length, 1) << "the length defaults to the last key";
  EXPECT_TRUE(run.loop);
  ASSERT_EQ(run.events.size(), 2u);
  EXPECT_FLOAT_EQ(run.events[0].time, 0.1f) << "events are sorted by time";
  // Both events call Footstep, but the name is listed once.
  EXPECT_EQ(c.eventFunctions, std::vector<std::string>{"Footstep"});
  // One list covers the bones of all clips. The empty path from Jump stands beside the one from
  // Run.
  EXPECT_EQ(c.bones, (std::vector<std::string>{"", "Body/Leg"}));
  const AnimatorLayer& base = c.layers[0];
  // Names become indices into the layer's states. Run is second in the list, so the default state
  // is 1 and not simply the first.
  EXPECT_EQ(base.defaultState, 1);
  const StateTransition& toJump = base.states[1].transitions[0];
  EXPECT_EQ(toJump.destination, 0);
  // An exit time of 0 would be a valid value, so whether one was given is kept in a flag of its
  // own.
  EXPECT_FALSE(toJump.hasExitTime);
  ASSERT_EQ(toJump.conditions.size(), 2u);
  const StateTransition& back = base.states[0].transitions[0];
  EXPECT_TRUE(back.hasExitTime);
  EXPECT_FLOAT_EQ(back.duration, 0.1f);
}

struct BrokenCase {
  // Becomes part of the test's name, so it may hold only characters valid in an identifier and
  // must be unique in the table.
  const char* name;
  // The complete controller text handed to the parser.
  const char* text;
  const char* message;  // expected part of the error
};

class BrokenControllerFiles : public ::testing::TestWithParam<BrokenCase> {};

// A refused text must leave no half-built controller behind. The error is checked in two parts,
// the file name at its start and the field path with the fault somewhere after it.
TEST_P(BrokenControllerFiles, AreRefusedNamingFileFieldAndFault) {
  const BrokenCase& c = GetParam();
  ControllerLoad load = ParseAnimatorController(c.text, "Animations/Broken.json");
  EXPECT_FALSE(load.Ok());
  EXPECT_EQ(load.controller, nullptr);
  // Searching backwards from position 0 can only match at 0, so this tests that the error starts
  // with the file name.
  EXPECT_EQ(load.error.rfind("Animations/Broken.json: ", 0), 0u) << load.error;
  EXPECT_NE(load.error.find(c.message), std::string::npos) << load.error;
}

// A macro and not a constant, because the rows join it to their raw strings as adjacent literals.
// It ends in a comma, so another member has to follow it.
#define CLIP R"("clips": {"A": {"length": 1}}, )"
// Go and N exist with different types so that rows can refer to a parameter that is known but does
// not fit, such as Go with "greater" or N in a blend tree.
#define PARAMS R"("parameters": [{"name": "Go", "type": "bool"}, {"name": "N", "type": "int"}], )"

// Rows fix borders as well as plain mistakes. Two keys at the same time count as out of order,
// since times must strictly increase. A key after a stated length is an error and does not stretch
// the clip. An empty condition list is treated like a missing one, because either would let the
// transition fire at once. States without a clip are valid, so rows about other faults leave clips
// out. To add a row, give the expected text with its field path, counted from 0.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenControllerFiles,
    ::testing::Values(
        BrokenCase{"NotJson", "{\"layers\": [", "not valid JSON"},
        BrokenCase{"NoLayers", "{}", "'layers' is missing"},
        BrokenCase{"UnknownParameterInCondition",
                   "{" PARAMS CLIP R"("layers": [{"name": "Base", "states": [
                     {"name": "A", "clip": "A", "transitions": [{"to": "A",
                      "conditions": [{"parameter": "Jmp", "mode": "if"}]}]}]}]})",
                   "layers[0].states[0] ('A').transitions[0].conditions[0].parameter: unknown "
                   "parameter 'Jmp'"},
        BrokenCase{"UnknownStateInTransition",
                   "{" PARAMS CLIP R"("layers": [{"name": "Base", "states": [
                     {"name": "A", "clip": "A", "transitions": [{"to": "Run", "exitTime": 1}]}]}]})",
                   "layers[0].states[0] ('A').transitions[0].to: unknown state 'Run' in layer "
                   "'Base'"},
        BrokenCase{"UnknownStateInAnyState",
                   "{" PARAMS CLIP R"("layers": [{"name": "Base", "states": [{"name": "A"}],
                     "anyState": [{"to": "B", "conditions": [{"parameter": "Go", "mode": "if"}]}]}]})",
                   "layers[0].anyState[0].to: unknown state 'B'"},
        BrokenCase{"KeysOutOfOrder",
                   R"({"clips": {"Idle": {"curves": [{"property": "position",
                     "keys": [[0, 0, 0, 0], [0.5, 1, 0, 0], [0.5, 2, 0, 0]]}]}},
                     "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
                   "clips.'Idle'.curves[0].keys[2]: key times must increase"},
        BrokenCase{"KeyOfTheWrongShape",
                   R"({"clips": {"Idle": {"curves": [{"property": "scale", "keys": [[0, 1, 1]]}]}},
                     "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
                   "keys[0]: a key is [time, x, y, z]; found 3 values"},
        BrokenCase{"KeyThatIsNotANumber",
                   R"({"clips": {"Idle": {"curves": [{"property": "scale",
                     "keys": [{"time": "soon", "value": [1, 1, 1]}]}]}},
                     "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
                   "keys[0].time: expected a number, found a string"},
        BrokenCase{"KeyAfterTheEnd",
                   R"({"clips": {"Idle": {"length": 1, "curves": [{"property": "position",
                     "keys": [[0, 0, 0, 0], [2, 0, 0, 0]]}]}},
                     "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
                   "clips.'Idle'.length: a key lies at 2"},
        BrokenCase{
            "UnknownProperty",
            R"({"clips": {"Idle": {"curves": [{"property": "colour", "keys": [[1, 0, 0, 0]]}]}},
                     "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
            "curves[0].property: unknown property 'colour'"},
        BrokenCase{
            "EventOutsideTheClip",
            R"({"clips": {"Bite": {"length": 1, "events": [{"time": 1.5, "function": "BiteCheck"}]}},
                     "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
            "clips.'Bite'.events[0].time: an event's time must lie within the clip"},
        BrokenCase{
            "UnknownClip",
            R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": "Missing"}]}]})",
            "layers[0].states[0] ('A').clip: unknown clip 'Missing'"},
        BrokenCase{"ConditionOfTheWrongType",
                   "{" PARAMS CLIP R"("layers": [{"name": "Base", "states": [
                     {"name": "A", "transitions": [{"to": "A",
                      "conditions": [{"parameter": "Go", "mode": "greater", "threshold": 1}]}]}]}]})",
                   "conditions[0].parameter: parameter 'Go' is a bool, which does not fit here"},
        BrokenCase{"ConditionWithoutThreshold",
                   "{" PARAMS CLIP R"("layers": [{"name": "Base", "states": [
                     {"name": "A", "transitions": [{"to": "A",
                      "conditions": [{"parameter": "N", "mode": "equals"}]}]}]}]})",
                   "conditions[0]: 'threshold' is missing"},
        BrokenCase{"UnknownMode", "{" PARAMS CLIP R"("layers": [{"name": "Base", "states": [
                     {"name": "A", "transitions": [{"to": "A",
                      "conditions": [{"parameter": "N", "mode": "greaterOrEqual", "threshold": 1}]}]}]}]})",
                   "conditions[0].mode: unknown mode 'greaterOrEqual'"},
        BrokenCase{
            "TransitionThatWouldAlwaysFire",
            R"({"layers": [{"name": "Base", "states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})",
            "transitions[0]: a transition needs 'conditions' or an 'exitTime'"},
        BrokenCase{
            "TransitionWithAnEmptyConditionList",
            R"({"layers": [{"name": "Base", "states": [{"name": "A", "transitions": [{"to": "A", "conditions": []}]}]}]})",
            "transitions[0]: a transition needs 'conditions' or an 'exitTime'"},
        BrokenCase{"MisspeltKey",
                   R"({"layers": [{"name": "Base", "states": [{"name": "A", "trasitions": []}]}]})",
                   "layers[0].states[0] ('A'): unknown key 'trasitions'"},
        BrokenCase{
            "ParameterTwice",
            R"({"parameters": [{"name": "Go", "type": "bool"}, {"name": "Go", "type": "float"}],
                     "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
            "parameters[1]: parameter 'Go' is declared twice"},
        BrokenCase{"UnknownParameterType",
                   R"({"parameters": [{"name": "Go", "type": "double"}],
                     "layers": [{"name": "Base", "states": [{"name": "A"}]}]})",
                   "parameters[0].type: unknown type 'double'"},
        BrokenCase{"StateTwice",
                   R"({"layers": [{"name": "Base", "states": [{"name": "A"}, {"name": "A"}]}]})",
                   "layers[0].states[1]: state 'A' appears twice"},
        BrokenCase{
            "UnknownDefaultState",
            R"({"layers": [{"name": "Base", "defaultState": "B", "states": [{"name": "A"}]}]})",
            "layers[0].defaultState: unknown state 'B'"},
        BrokenCase{"LayerWeightOutOfRange",
                   R"({"layers": [{"name": "Base", "weight": 2, "states": [{"name": "A"}]}]})",
                   "layers[0].weight: a layer weight lies between 0 and 1"},
        BrokenCase{"BlendTreeOnAnInt",
                   "{" PARAMS CLIP R"("layers": [{"name": "Base", "states": [{"name": "A",
                     "blendTree": {"parameter": "N", "children": [{"threshold": 0, "clip": "A"}]}}]}]})",
                   "blendTree.parameter: parameter 'N' is an int, which does not fit here"},
        BrokenCase{"BlendTreeThresholdsOutOfOrder",
                   R"({"parameters": [{"name": "X", "type": "float"}], )" CLIP
                   R"("layers": [{"name": "Base", "states": [{"name": "A",
                     "blendTree": {"parameter": "X", "children": [{"threshold": 1, "clip": "A"},
                                                                  {"threshold": 0, "clip": "A"}]}}]}]})",
                   "children[1].threshold: thresholds must increase"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) {
      // Uses the row's name in place of a running number, so a failure can be traced to its row
      // and keeps its name when rows are added.
      return std::string(param.param.name);
    });

// Two faults in separate states must both appear, so the reader may not stop at the first one. An
// author can then mend a file in one pass.
TEST(AnimatorControllerFile, ListsEveryProblemAtOnce) {
  ControllerLoad load = ParseAnimatorController(
      R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": "X"}, {"name": "B", "clip": "Y"}]}]})",
      "f.json");
  EXPECT_NE(load.error.find("unknown clip 'X'"), std::string::npos);
  EXPECT_NE(load.error.find("unknown clip 'Y'"), std::string::npos);
}

// ---- Content files ----

class AnimatorContent : public ::testing::Test {
 protected:
  AnimatorContent() {
    // Starts from an empty directory even if an earlier run ended before its destructor. The
    // folders are made here because opening an ofstream does not create them.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Animations");
    std::filesystem::create_directories(root / "Props");
    // Templates name the component by its type as text, so Animator has to be registered before
    // one is spawned.
    ComponentTypes::Register<Animator>();
    // The cache outlives a single test. Without clearing it here and in the destructor, a
    // controller read by one test could answer for the same path in another.
    ClearAnimatorControllerCache();
    world.UseAssets(root);
  }
  ~AnimatorContent() override {
    ClearAnimatorControllerCache();
    std::filesystem::remove_all(root);
  }
  void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // anything loads it.
    std::ofstream(root / path) << text;
  }

  // The process id and the test's name keep runs in parallel from deleting each other's files.
  // Declared before world, so it is destroyed after it.
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("brakkon-animation-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TestWorld world{0.125};
};

// Follows a controller from its file through the template to a moving bone, with the fields speed
// and updateMode read from the same component entry.
TEST_F(AnimatorContent, ATemplateNamesItsControllerByResourcePath) {
  Write("Animations/Fan.json", R"({
    "clips": {"Spin": {"length": 1, "loop": true, "curves": [
      {"path": "Blades", "property": "position", "keys": [[0, 0, 0, 0], [1, 8, 0, 0]]}]}},
    "layers": [{"name": "Base", "states": [{"name": "Spin", "clip": "Spin"}]}]})");
  // The controller path is given relative to the assets root and without the .json ending, like
  // the template names below.
  Write("Props/Fan.json", R"({"components": [
      {"type": "Animator", "controller": "Animations/Fan", "speed": 2, "updateMode": "UnscaledTime"}],
    "children": [{"name": "Blades"}]})");
  Write("Props/Fan2.json",
        R"({"components": [{"type": "Animator", "controller": "Animations/Fan"}]})");
  Loaded<SceneObject*> fan = world.SpawnTemplate("Props/Fan");
  ASSERT_TRUE(fan) << fan.error;
  auto* animator = fan.value->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_FLOAT_EQ(animator->speed, 2);
  EXPECT_EQ(animator->updateMode, AnimatorUpdateMode::UnscaledTime);
  // The time scale should have no effect in unscaled mode. Two frames are 0.25 s, doubled by speed
  // to 0.5 s, which puts the blades at 4; with the scale applied they would be at 2.
  world->GetClock().SetTimeScale(0.5f);
  world.Step(2);
  EXPECT_NEAR(fan.value->Find("Blades")->GetTransform().GetLocalPosition().x, 4, 1e-4f);
  // The file is read once and shared.
  Loaded<SceneObject*> other = world.SpawnTemplate("Props/Fan2");
  ASSERT_TRUE(other) << other.error;
  // Compares the controllers themselves and not their content, so a second reading of the file
  // would fail here. Fan2 needs no Blades child for that.
  EXPECT_EQ(other.value->GetComponent<Animator>()->GetController(), animator->GetController());
}

// Covers three ways to fail: a controller file with a fault in it, a path with no file, and a
// value that is not a path. In each case the spawn must yield no object and an error.
TEST_F(AnimatorContent, ABrokenOrMissingControllerFailsTheTemplateLoad) {
  Write("Animations/Bad.json",
        R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": "Nope"}]}]})");
  Write("Props/A.json",
        R"({"name": "A", "components": [{"type": "Animator", "controller": "Animations/Bad"}]})");
  Write("Props/B.json",
        R"({"name": "B", "components": [{"type": "Animator", "controller": "Animations/Gone"}]})");
  Write("Props/C.json", R"({"name": "C", "components": [{"type": "Animator", "controller": 3}]})");
  Loaded<SceneObject*> a = world.SpawnTemplate("Props/A");
  EXPECT_FALSE(a);
  // The error has to lead from the outside in: the template file, the field in it, and then the
  // controller's own message with its field path.
  EXPECT_NE(a.error.find("Props/A.json"), std::string::npos) << a.error;
  EXPECT_NE(a.error.find("controller"), std::string::npos) << a.error;
  EXPECT_NE(a.error.find("Bad.json: layers[0].states[0] ('A').clip: unknown clip 'Nope'"),
            std::string::npos)
      << a.error;
  Loaded<SceneObject*> b = world.SpawnTemplate("Props/B");
  EXPECT_FALSE(b);
  EXPECT_NE(b.error.find("no animator controller file for 'Animations/Gone'"), std::string::npos)
      << b.error;
  // The number 3 must be reported as the wrong kind of value and not looked up as a file name.
  Loaded<SceneObject*> c = world.SpawnTemplate("Props/C");
  EXPECT_FALSE(c);
  EXPECT_NE(c.error.find("expected the resource path of an animator controller"), std::string::npos)
      << c.error;
}

}  // namespace
}  // namespace engine::testing
