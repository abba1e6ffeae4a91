/*
 * Covers how ScriptRunner takes a JSON list of timed steps, refuses bad ones with a message, and
 * plays good ones as pointer input. The loading tests call Load or LoadFile on a runner of their
 * own and look only at the returned Status. The playback tests instead add the runner to the world
 * as a system, step the world by hand, and compare what a PointerProbe saw through the engine's
 * Input with exact frame numbers and pixels.
 */
#include <gtest/gtest.h>

#include "app/script.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/testing/test_world.h"

namespace Brakkon::app {
namespace {

using engine::Vec2;

// Records the pointer as a component sees it from its own Update, so the playback tests check what
// game code would receive and not the runner's internal state.
class PointerProbe : public engine::Component {
  BRAKKON_COMPONENT(PointerProbe)
 public:
  std::vector<std::string> seen;
  void Update() override {
    const engine::Input& in = GetEngine().GetInput();
    // Two separate checks, not an either-or: a press and a release landing in the same frame would
    // leave two entries, and the exact comparison in the tests would show it.
    if (in.PointerDown()) seen.push_back(Mark("down", in.PointerPosition()));
    if (in.PointerUp()) seen.push_back(Mark("up", in.PointerPosition()));
  }
  // Gives entries such as "down@2:100,25": what, frame, then x and y cut to whole pixels.
  static std::string Mark(const char* what, Vec2 p) {
    return std::string(what) + "@" + std::to_string(engine::Time::FrameCount()) + ":" +
           std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
};

struct BadScript {
  // Becomes the last part of the gtest case name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  std::string text;
  // A piece of the expected error, found anywhere in the message.
  std::string mentions;
};

class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptTest, IsRefusedBeforeTheRun) {
  engine::testing::TestWorld world;
  ScriptRunner runner(world.GetEngine(), [] { return Vec2{100, 100}; });
  // Set before Load, because the steps' times are checked against this limit during loading.
  runner.SetTimeLimit(60);
  const engine::Status loaded = runner.Load(GetParam().text, "s.json");
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error.find(GetParam().mentions), std::string::npos) << loaded.error;
}

// Steps are counted from 0, so the bad second step of PointOffScreen is reported as step 1. The
// number 1e400 does not fit a double, whose largest value is about 1.8e308, while 1e308 does fit
// and so has to be caught by the time limit instead. The brackets of DeeplyNested are balanced, so
// only the depth limit can refuse them.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptTest,
    ::testing::Values(
        BadScript{"NotJson", "[{", "not valid JSON"},
        BadScript{"NotArray", R"({"do": "tap"})", "array of steps"},
        BadScript{"UnknownStep", R"([{"at": 1, "do": "fly"}])", "step 0: unknown step \"fly\""},
        BadScript{"NoKind", R"([{"at": 1}])", "needs \"do\""},
        BadScript{"BadTime", R"([{"at": "soon", "do": "quit"}])", "\"at\" must be"},
        BadScript{"MissingPoint", R"([{"at": 1, "do": "tap", "x": 0.5}])", "needs \"y\""},
        BadScript{"PointOffScreen", R"([{"do": "quit"}, {"at": 1, "do": "press", "x": 2, "y": 0}])",
                  "step 1 (\"press\"): \"x\" must be from 0 to 1"},
        BadScript{"WorldNotAPoint", R"([{"do": "tap", "world": [1, 2]}])", "[x, y, z]"},
        BadScript{"WorldAndFractions", R"([{"do": "tap", "world": [1, 2, 3], "x": 0.5, "y": 0.5}])",
                  "not both"},
        // Hostile files: a number beyond a double, a step the run never reaches, nesting
        // deeper than any script has.
        BadScript{"HugeNumber", R"([{"at": 1e400, "do": "quit"}])",
                  "s.json: a number is too large"},
        BadScript{"HugeNumberInAPoint", R"([{"do": "tap", "world": [0, -1e999, 0]}])",
                  "number is too large"},
        BadScript{"AfterTheRunEnds", R"([{"at": 1e308, "do": "quit"}])",
                  "step 0: \"at\" is 1e+308 s, after the run ends at 60 s"},
        BadScript{"JustAfterTheRunEnds", R"([{"at": 60.5, "do": "quit"}])", "after the run ends"},
        BadScript{"DeeplyNested", std::string(100000, '[') + std::string(100000, ']'),
                  "nested more than 128 levels deep"}),
    [](const ::testing::TestParamInfo<BadScript>& p) { return p.param.name; });

// The limit itself is inside the run: 60 loads, while 60.5 in the table above is refused.
TEST(ScriptTest, AStepAtTheRunsEndIsAccepted) {
  engine::testing::TestWorld world;
  ScriptRunner runner(world.GetEngine(), [] { return Vec2{100, 100}; });
  runner.SetTimeLimit(60);
  const engine::Status loaded = runner.Load(R"([{"at": 60, "do": "quit"}])", "s.json");
  EXPECT_TRUE(loaded) << loaded.error;
}

// A missing file says so, and is not mistaken for a damaged one.
TEST(ScriptTest, AMissingFileIsReportedAsMissing) {
  engine::testing::TestWorld world;
  ScriptRunner runner(world.GetEngine(), [] { return Vec2{100, 100}; });
  const std::string path = ::testing::TempDir() + "no_such_script.json";
  const engine::Status loaded = runner.LoadFile(path);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error, "script " + path + ": the file does not exist");
  // The search is case-sensitive, so the ".json" in the path does not count as a match.
  EXPECT_EQ(loaded.error.find("JSON"), std::string::npos);
}

// Both paths exist, so a check for existence alone would let them through, and reading /dev/zero
// to its end would never finish.
TEST(ScriptTest, AFolderOrADeviceIsNotAScript) {
  engine::testing::TestWorld world;
  ScriptRunner runner(world.GetEngine(), [] { return Vec2{100, 100}; });
  for (const char* path : {"/dev/zero", "/tmp"}) {
    const engine::Status loaded = runner.LoadFile(path);
    ASSERT_FALSE(loaded) << path;
    EXPECT_NE(loaded.error.find("not a regular file"), std::string::npos) << loaded.error;
  }
}

// Pointer steps due at the same time are played one action a frame. With 0.1 s frames the tap at
// 0.2 s goes down in frame 2 and up in frame 3, which pushes the press, also due at 0.2 s, to
// frame 4. The release has no time or point of its own: it follows in frame 5, where the press
// was.
TEST(ScriptTest, TapPressesThenReleasesInTheNextFrame) {
  engine::testing::TestWorld world(0.1);
  auto* probe = world.Spawn("probe")->AddComponent<PointerProbe>();
  // The callback gives the screen size that fractions are scaled by: 0.5 and 0.25 of 200 by 100
  // give 100,25.
  auto* runner = world->AddSystem(std::make_unique<ScriptRunner>(world.GetEngine(), [] {
    return Vec2{200, 100};
  }));
  ASSERT_EQ(runner
                ->Load(R"([{"at": 0.2, "do": "tap", "x": 0.5, "y": 0.25},
                            {"at": 0.2, "do": "press", "x": 1, "y": 1}, {"do": "release"},
                            {"at": 0.6, "do": "quit"}])",
                       "s.json")
                .error,
            "");
  // Ten frames of 0.1 s carry the run past the quit step at 0.6 s.
  world.Step(10);
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"down@2:100,25", "up@3:100,25", "down@4:200,100",
                                                   "up@5:200,100"}));
  EXPECT_TRUE(world->QuitRequested());
  EXPECT_TRUE(runner->Finished());
}

// A world point is tapped where the main camera sees it, so QA scripts aim at objects and
// not at pixels that move whenever the camera does.
TEST(ScriptTest, TapOnAWorldPointLandsWhereTheCameraSeesIt) {
  engine::testing::TestWorld world(0.1);
  // The same size as the runner's callback returns below, so the middle of the camera's view is
  // 100,50 for both.
  engine::Screen::SetSize(200, 100);
  world.Spawn("camera")->AddComponent<engine::Camera>();  // at the origin, looking along +z
  auto* probe = world.Spawn("probe")->AddComponent<PointerProbe>();
  auto* runner = world->AddSystem(std::make_unique<ScriptRunner>(world.GetEngine(), [] {
    return Vec2{200, 100};
  }));
  // The point lies on the camera's axis, so it projects to the centre of the screen at whatever
  // field of view the camera has.
  ASSERT_EQ(runner->Load(R"([{"at": 0.2, "do": "tap", "world": [0, 0, 5]}])", "s.json").error, "");
  world.Step(5);
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"down@2:100,50", "up@3:100,50"}));
  // The size is static and outlives this world, so 200 by 100 would otherwise carry over to later
  // tests in the same process.
  engine::Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace Brakkon::app
