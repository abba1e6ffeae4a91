// The mini-game as the player meets it, through the shipped program: a scripted run climbs
// a floor, eats workers and ends on the clock; its high score is still there at the next start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

using Brakkon::test::TestFile;

std::vector<nlohmann::json> RunProgram(const std::string& script, const std::string& dataDir,
                                       const std::string& tag) {
  const std::string events = TestFile(tag + "_events.jsonl");
  const std::string out = TestFile(tag + "_output.txt");
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " --headless --seed 1 --scene MiniGame --script " +
                              script + " --log-events " + events + " --data-dir " + dataDir +
                              " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  std::vector<nlohmann::json> lines;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);)
    lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::vector<nlohmann::json> Named(const std::vector<nlohmann::json>& events, const char* name) {
  std::vector<nlohmann::json> out;
  for (const auto& e : events)
    if (e["event"] == name) out.push_back(e);
  return out;
}

TEST(MiniGameRun, ClimbsEatsEndsOnTheClockAndKeepsItsHighScore) {
  const std::string data = TestFile("data");
  std::filesystem::remove_all(data);
  const std::vector<nlohmann::json> first = RunProgram(CLIMB_SCRIPT, data, "first");
  const auto states = Named(first, "minigame_state");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0]["state"], "PLAY");
  EXPECT_EQ(states[1]["state"], "GAME_OVER");
  // The clock ran out: 30 s after the start (a frame is 1/60 s).
  EXPECT_NEAR(states[1]["t"].get<double>() - states[0]["t"].get<double>(), 30, 0.05);
  std::vector<int> floors;
  for (const auto& f : Named(first, "floor_reached"))
    floors.push_back(f["index"]);
  EXPECT_EQ(floors, (std::vector<int>{0, 1}));  // each floor once
  int workers = 0;
  for (const auto& e : Named(first, "minigame_eaten"))
    workers += e["kind"] == "worker";
  EXPECT_GE(workers, 2);
  const auto score = Named(first, "minigame_score");
  ASSERT_EQ(score.size(), 1u);
  const int64_t best = score[0]["score"];
  EXPECT_GT(best, 0);
  EXPECT_EQ(score[0]["high_score"], best);

  // Second start, same data folder: a run that eats nothing keeps the record.
  const std::string idle = TestFile("idle.json");
  std::ofstream(idle)
      << R"([{"at": 0.3, "do": "tap", "ui": "TouchToStart"}, {"at": 31, "do": "quit"}])";
  const std::vector<nlohmann::json> second = RunProgram(idle, data, "second");
  const auto again = Named(second, "minigame_score");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["score"], 0);
  EXPECT_EQ(again[0]["high_score"], best);
}

/// The climb's steps up to the end of the run, then `after` (steps from 31 s on).
std::string ClimbThen(const std::string& after) {
  nlohmann::json steps = nlohmann::json::parse(std::ifstream(CLIMB_SCRIPT), nullptr, true, true);
  steps.erase(steps.end() - 1);  // its quit
  for (const nlohmann::json& step : nlohmann::json::parse(after))
    steps.push_back(step);
  const std::string path = TestFile("offer.json");
  std::ofstream(path) << steps.dump();
  return path;
}

TEST(MiniGameRun, TheAdvertOfferTriplesTheScoreOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* name;
    const char* steps;
    bool rewarded;
  };
  const Case cases[] = {
      {"watched to the end",
       R"([{"at": 31.2, "do": "tap", "ui": "RewardedButton"}, {"at": 37.5, "do": "quit"}])", true},
      {"closed early",
       R"([{"at": 31.2, "do": "tap", "ui": "RewardedButton"},
           {"at": 32.5, "do": "tap", "ui": "AdvertClose"}, {"at": 34, "do": "quit"}])",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = TestFile(std::string("data_") + (c.rewarded ? "watched" : "closed"));
    std::filesystem::remove_all(data);
    const std::vector<nlohmann::json> events =
        RunProgram(ClimbThen(c.steps), data, c.rewarded ? "watched" : "closed");
    const auto shown = Named(events, "advert_shown");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["rewarded"], c.rewarded);
    const auto reward = Named(events, "minigame_reward");
    ASSERT_EQ(reward.size(), 1u);
    EXPECT_EQ(reward[0]["rewarded"], c.rewarded);
    const auto scores = Named(events, "minigame_score");
    ASSERT_EQ(scores.size(), c.rewarded ? 2u : 1u);
    const int64_t score = scores[0]["score"];
    EXPECT_GT(score, 0);
    if (c.rewarded) {
      // Five real seconds of advert, then the score and the record triple.
      EXPECT_NEAR(shown[0]["t"].get<double>() - 31.2, 5, 0.1);
      EXPECT_EQ(scores[1]["score"], 3 * score);
      EXPECT_EQ(scores[1]["high_score"], 3 * score);
    }
  }
}

}  // namespace
