// Graphics levels, the first-start frame-rate measurement and slow motion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/render/render_settings.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/settings_store.h"
#include "engine/testing/test_world.h"
#include "services/graphics_controller.h"
#include "tests/support/test_files.h"

namespace {

using Brakkon::GraphicsController;

class GraphicsTest : public ::testing::Test {
 protected:
  GraphicsTest() {
    const auto dir = std::filesystem::path(Brakkon::test::TestFile("data"));
    std::filesystem::remove_all(dir);
    // The path is set before the settings store is reset, so that the settings of this test belong
    // to its own folder.
    engine::DataFolder::SetPath(dir.string());
    engine::SettingsStore::ResetDefault();
    GraphicsController::onGraphicsChangedE.Subscribe([this](int level) { heard.push_back(level); });
  }
  ~GraphicsTest() override {
    // The event is static and its handler holds this fixture's address. It has to go here, before
    // the members are destroyed, or a later raise would write into a dead vector.
    GraphicsController::onGraphicsChangedE.Clear();
    engine::SettingsStore::ResetDefault();
  }
  GraphicsController* Make() { return world.Spawn("Graphics")->AddComponent<GraphicsController>(); }
  engine::testing::TestWorld world;
  std::vector<int> heard;
};

TEST_F(GraphicsTest, TheButtonStepsThroughTheFourLevelsAndWraps) {
  // With the current version stored, the saved level 3 is kept and the first press wraps round to
  // 0. The measuring tests below leave the version out.
  engine::SettingsStore::Default().SetString("Version", GraphicsController::kVersion);
  engine::SettingsStore::Default().SetInt("Resolution", 3);
  GraphicsController* graphics = Make();
  struct Case {
    int level;
    float scale;
    bool hdr;
  };
  // Levels 0 and 1 share the scale 0.5, so only the HDR flag tells them apart.
  for (Case c :
       {Case{0, 0.5f, false}, Case{1, 0.5f, true}, Case{2, 0.75f, true}, Case{3, 1.0f, true}}) {
    graphics->GraphicsModified();
    EXPECT_EQ(graphics->_graphicsLevel, c.level);
    EXPECT_FLOAT_EQ(engine::RenderSettings::RenderScale(), c.scale);
    EXPECT_EQ(engine::RenderSettings::Hdr(), c.hdr);
    EXPECT_EQ(engine::SettingsStore::Default().GetInt("Resolution"), c.level);
    EXPECT_EQ(heard.back(), c.level);
  }
}

TEST_F(GraphicsTest, AFastFirstStartSettlesAtLevelTwoAfterThreeSeconds) {
  GraphicsController* graphics = Make();
  // Without a running measurement the loop would end at once and check nothing.
  ASSERT_TRUE(graphics->_setResolution);
  double t = 0;
  // The limit of 300 frames, five seconds, makes a measurement that does not end fail the test
  // instead of hanging it.
  for (int frame = 0; frame < 60 * 5 && graphics->_setResolution; ++frame, t += 1.0 / 60)
    graphics->MeasureFrame(1.0f / 60, t);
  EXPECT_FALSE(graphics->_setResolution);
  EXPECT_EQ(graphics->_graphicsLevel, 2);
  EXPECT_GT(t, 3.0);
  EXPECT_LT(t, 4.1);
}

TEST_F(GraphicsTest, ASlowDeviceStepsDownOneLevelPerWindowAndStopsAtOne) {
  engine::SettingsStore::Default().SetInt("Resolution", 3);
  GraphicsController* graphics = Make();
  engine::RenderSettings::SetRenderScale(1.0f);
  double t = 0;
  std::vector<int> levels;
  for (int frame = 0; frame < 30 * 10 && graphics->_setResolution; ++frame, t += 1.0 / 30) {
    const int before = graphics->_graphicsLevel;
    graphics->MeasureFrame(1.0f / 30, t);
    // Notes the level after the first frame and then at each change, so a drop from 3 straight to
    // 1 would leave no 2 to find below.
    if (graphics->_graphicsLevel != before || levels.empty())
      levels.push_back(graphics->_graphicsLevel);
  }
  EXPECT_FALSE(graphics->_setResolution);
  EXPECT_EQ(graphics->_graphicsLevel, 1);
  EXPECT_NE(std::find(levels.begin(), levels.end(), 2), levels.end());
}

TEST_F(GraphicsTest, SlowMotionSetsTheTimeScale) {
  GraphicsController* graphics = Make();
  graphics->SetSlowMo(true);
  EXPECT_FLOAT_EQ(world->GetClock().TimeScale(), 0.2f);
  // Switching off must bring the scale back to 1, not just raise it from 0.2, where five real
  // seconds make one of game time.
  graphics->SetSlowMo(false);
  EXPECT_FLOAT_EQ(world->GetClock().TimeScale(), 1.0f);
}

}  // namespace
