// The rules of a run: the score, the clock, the state machine, the high score and the
// reward of a watched advert.
#include <gtest/gtest.h>

#include <vector>

#include "minigame/raptor_ui.h"
#include "minigame_fixture.h"

namespace Raptor_Game::test {
namespace {

using States = GameController::GameStates;

// The expected values follow from the four counts. The multiplier is half the clock pick-ups but
// at least 1, so 3 give 1.5, and both 0 and 2 give 1. The score is (workers + equipment) × floors
// × multiplier.
struct ScoreCase {
  int workers, equipment, floors, pickups;
  float multiplier;
  int64_t score;
};

// The plain TEST_F cases below share this class with the table, so they must not call GetParam,
// which has a value only under TEST_P.
class Score : public MiniGameFixture, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(Score, IsKillsTimesFloorsTimesTheMultiplier) {
  const ScoreCase& c = GetParam();
  game->WorkersKilled = c.workers;
  game->EquipmentDestroyed = c.equipment;
  game->FloorsClimbed = c.floors;
  game->TimeCollected = c.pickups;
  game->CalculateScore();
  EXPECT_FLOAT_EQ(game->Multiplier, c.multiplier);
  EXPECT_EQ(game->Score, c.score);
}

INSTANTIATE_TEST_SUITE_P(Cases, Score,
                         ::testing::Values(ScoreCase{3, 2, 4, 3, 1.5f, 30},  // 1.5 × 12 + 1.5 × 8
                                           ScoreCase{9, 9, 0, 8, 4, 0},      // no floor: nothing
                                           ScoreCase{1, 0, 1, 0, 1, 1},      // at least × 1
                                           ScoreCase{1, 0, 1, 2, 1, 1},
                                           ScoreCase{1, 0, 5, 5, 2.5f, 12},  // 12.5: half to even
                                           ScoreCase{1, 0, 7, 5, 2.5f, 18},  // 17.5: half to even
                                           ScoreCase{0, 3, 2, 4, 2, 12}));

TEST_F(Score, RunEndsOnTheFirstFrameWhereTheClockIsUsedUp) {
  // The lambdas hold references to both vectors, so these are declared before the subscriptions
  // and destroyed after them.
  std::vector<float> times;
  std::vector<States> states;
  auto t = GameController::onTimeChangedE.Listen([&](float v) { times.push_back(v); });
  auto s = GameController::onGameStateChangedE.Listen([&](States v) { states.push_back(v); });
  EXPECT_EQ(GameController::GameState(), States::MENU);
  world.Step(30);  // waiting at the prompt: the clock stands still
  EXPECT_TRUE(times.empty());
  GameController::StartGame();
  ASSERT_EQ(states, (std::vector<States>{States::PLAY}));
  int frames = 0;
  // The bound of 2000 frames ends the loop even if the clock never runs out.
  while (GameController::GameState() == States::PLAY && frames < 2000) {
    world.Step();
    ++frames;
  }
  // 30 s at 60 frames a second (the frame times' float sum may need one frame more).
  EXPECT_NEAR(frames, 1800, 1);
  EXPECT_EQ(states, (std::vector<States>{States::PLAY, States::GAME_OVER}));
  // The clock reports once for each frame played, the last one included.
  ASSERT_EQ(times.size(), static_cast<size_t>(frames));
  EXPECT_LE(times.back(), 0.0f);
  // The last value but one is still above zero, which proves that the run did not go on for an
  // extra frame.
  EXPECT_GT(times[times.size() - 2], 0.0f);
  EXPECT_EQ(ClockText(times.back()), "0");  // never shown below zero
  world.Step(10);
  EXPECT_EQ(times.size(), static_cast<size_t>(frames));  // over: the clock stops
}

TEST_F(Score, ClockPickUpsExtendTheRunAndCountForTheMultiplier) {
  GameController::StartGame();
  world.Step(60);
  GameController::AddTime(5);
  GameController::AddTime(5);
  EXPECT_EQ(game->TimeCollected, 2);
  // 30 s at the start, less 60 frames (1 s), plus two pick-ups of 5 s: 39 s.
  EXPECT_NEAR(game->timer, 30 - 1 + 10, 0.05f);
}

TEST_F(Score, StartOnlyLeavesTheStartPrompt) {
  GameController::StartGame();
  // A marker: it would be lost if the second StartGame began a new run.
  game->FloorsClimbed = 3;
  GameController::StartGame();  // a second touch does not restart the run
  EXPECT_EQ(game->FloorsClimbed, 3);
  game->EndGame();
  GameController::StartGame();
  EXPECT_EQ(GameController::GameState(), States::GAME_OVER);
}

TEST_F(Score, ClockTextRoundsHalvesToEvenAndNeverGoesNegative) {
  EXPECT_EQ(ClockText(2.5f), "2");
  EXPECT_EQ(ClockText(3.5f), "4");
  EXPECT_EQ(ClockText(29.4f), "29");
  // Rounding -0.4 alone would give a negative zero, which prints as "-0".
  EXPECT_EQ(ClockText(-0.4f), "0");
  EXPECT_EQ(ClockText(-3), "0");
}

TEST_F(Score, OnlyABetterScoreBecomesTheHighScore) {
  storedBest = 4;
  GameController::StartGame();
  // 4 workers × 1 floor × multiplier 1 = 4.
  game->WorkersKilled = 4;
  game->FloorsClimbed = 1;
  game->EndGame();  // 4, equal to the record
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(storedBest, 4);

  // With the record lowered to 3, the same counts score 4 again and now beat it.
  storedBest = 3;
  game->EndGame();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(storedBest, 4);
}

TEST_F(Score, RewardTriplesTheScoreOnceWatched) {
  std::vector<float> shown;
  auto sub = GameController::onRewardedScoreUpdatedE.Listen([&](float v) { shown.push_back(v); });
  // Tripled, 7 becomes 21 and passes the record of 10; untripled it would not, so the save depends
  // on the reward.
  game->Score = 7;
  storedBest = 10;
  game->RewardedScore(false);
  EXPECT_EQ(game->Score, 7);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(shown.empty());
  game->RewardedScore(true);
  EXPECT_EQ(game->Score, 21);
  EXPECT_EQ(storedBest, 21);
  EXPECT_EQ(shown, (std::vector<float>{21}));
}

// This test is outside the fixture and goes through the store itself. 9,000,000,000 does not fit
// in 32 bits, where it would wrap to 410,065,408.
TEST(HighScoreStore, SettingsFallbackKeepsScoresBeyond32Bits) {
  engine::testing::TestWorld world;
  // The old value is put back at the end. The check between is an EXPECT, so a failure does not
  // skip that step.
  const int64_t before = HighScore::Get();
  HighScore::Set(9'000'000'000);
  EXPECT_EQ(HighScore::Get(), 9'000'000'000);
  HighScore::Set(before);
}

}  // namespace
}  // namespace Raptor_Game::test
