// The desktop's rewarded advert: a full-screen countdown that grants the reward when it runs
// out and withholds it when closed early, as the mini-game's advert service.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/engine.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "engine/ui/ui_system.h"
#include "minigame/rewarded_advert.h"
#include "ui/rewarded_advert_panel.h"

namespace {

using Brakkon::RewardedAdvertPanel;
using Raptor_Game::RewardedAdvert;

// Plays adverts through the static RewardedAdvert interface while a panel in the world does the
// counting. Show opens the panel and keeps the callback; the countdown's end or Close then calls
// it with the outcome, hides the panel and makes the next advert available. The panel must exist
// for an advert to be on offer, and its service is static, so the fixture clears it after each
// test.
class RewardedAdvertTest : public ::testing::Test {
 protected:
  RewardedAdvertTest() {
    engine::UiSystem::Install(world.GetEngine(), {.loadFonts = false});
    panel = world.Spawn("Rewarded Advert")->AddComponent<RewardedAdvertPanel>();
    panel->seconds = 5;
  }
  ~RewardedAdvertTest() override { RewardedAdvert::SetService({}, {}); }

  engine::testing::TestWorld world{1.0 / 60};
  RewardedAdvertPanel* panel = nullptr;
};

TEST_F(RewardedAdvertTest, WatchedToTheEndGrantsClosedEarlyWithholds) {
  struct Case {
    const char* name;
    double closeAfter;  // real seconds; < 0: never closed
    float timeScale;
    bool rewarded;
  };
  const Case cases[] = {
      {"watched to the end", -1, 1, true},
      {"closed after a second", 1, 1, false},
      {"closed just before the end", 4.9, 1, false},
      {"in slow motion it still takes five real seconds", -1, 0.2f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so that exactly one advert_shown event is expected below.
    engine::testing::EventLogCapture log;
    world->GetClock().SetTimeScale(c.timeScale);
    ASSERT_TRUE(RewardedAdvert::IsLoaded());
    // Empty until the callback runs, which tells "not answered yet" from "answered with false".
    std::optional<bool> outcome;
    RewardedAdvert::Show([&](bool rewarded) { outcome = rewarded; });
    EXPECT_TRUE(panel->Showing());
    EXPECT_FALSE(RewardedAdvert::IsLoaded()) << "one advert at a time";
    // Dropped without an answer: its callback must not run, neither now nor when the first advert
    // ends.
    RewardedAdvert::Show([&](bool) { ADD_FAILURE() << "a second request while one runs"; });

    if (c.closeAfter >= 0) {
      world.Simulate(c.closeAfter);
      EXPECT_FALSE(outcome.has_value());
      panel->Close();
    } else {
      // 4.9 s and then 0.2 s make 5.1 s of real time, just past the 5 s countdown. In the slow
      // case only 1.02 s of game time have gone by, so a countdown in game time would still be
      // running.
      world.Simulate(4.9);
      EXPECT_FALSE(outcome.has_value()) << "not before the countdown ends";
      world.Simulate(0.2);
    }
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, c.rewarded);
    EXPECT_FALSE(panel->Showing());
    EXPECT_TRUE(RewardedAdvert::IsLoaded()) << "ready again once closed";
    const auto shown = log.Events("advert_shown");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(c.rewarded ? "\"rewarded\":true" : "\"rewarded\":false"),
              std::string::npos);
    world->GetClock().SetTimeScale(1);
  }
}

TEST_F(RewardedAdvertTest, WithoutThePanelNoAdvertIsOffered) {
  EXPECT_TRUE(RewardedAdvert::IsLoaded());
  world->Destroy(panel->GetSceneObject());
  world.Step();
  EXPECT_FALSE(RewardedAdvert::IsLoaded());
  bool called = false;
  // With no panel the request is dropped, and the callback is not even told false.
  RewardedAdvert::Show([&](bool) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
