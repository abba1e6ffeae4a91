#include <gtest/gtest.h>

#include "app/script.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/testing/test_world.h"

namespace Brakkon::app {
namespace {

using engine::Vec2;

class PointerProbe : public engine::Component {
  BRAKKON_COMPONENT(PointerProbe)
 public:
  std::vector<std::string> seen;
  void Update() override {
    const engine::Input& in = GetEngine().GetInput();
    if (in.PointerDown()) seen.push_back(Mark("down", in.PointerPosition()));
    if (in.PointerUp()) seen.push_back(Mark("up", in.PointerPosition()));
  }
  static std::string Mark(const char* what, Vec2 p) {
    return std::string(what) + "@" + std::to_string(engine::Time::FrameCount()) + ":" +
           std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
};

struct BadScript {
  std::string name;
  std::string text;
  std::string mentions;
};

class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptTest, IsRefusedBeforeTheRun) {
  engine::testing::TestWorld world;
  ScriptRunner runner(world.GetEngine(), [] { return Vec2{100, 100}; });
  const std::string error = runner.Load(GetParam().text, "s.json");
  EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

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
                  "not both"}),
    [](const ::testing::TestParamInfo<BadScript>& p) { return p.param.name; });

TEST(ScriptTest, TapPressesThenReleasesInTheNextFrame) {
  engine::testing::TestWorld world(0.1);
  auto* probe = world.Spawn("probe")->AddComponent<PointerProbe>();
  auto* runner = world->AddSystem(std::make_unique<ScriptRunner>(world.GetEngine(), [] {
    return Vec2{200, 100};
  }));
  ASSERT_EQ(runner->Load(R"([{"at": 0.2, "do": "tap", "x": 0.5, "y": 0.25},
                            {"at": 0.2, "do": "press", "x": 1, "y": 1}, {"do": "release"},
                            {"at": 0.6, "do": "quit"}])",
                         "s.json"),
            "");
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
  engine::Screen::SetSize(200, 100);
  world.Spawn("camera")->AddComponent<engine::Camera>();  // at the origin, looking along +z
  auto* probe = world.Spawn("probe")->AddComponent<PointerProbe>();
  auto* runner = world->AddSystem(std::make_unique<ScriptRunner>(world.GetEngine(), [] {
    return Vec2{200, 100};
  }));
  ASSERT_EQ(runner->Load(R"([{"at": 0.2, "do": "tap", "world": [0, 0, 5]}])", "s.json"), "");
  world.Step(5);
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"down@2:100,50", "up@3:100,50"}));
  engine::Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace Brakkon::app
