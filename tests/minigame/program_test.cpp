// The mini-game as the player meets it, through the shipped program: a scripted run climbs
// a floor, eats workers and ends on the clock; its high score is still there at the next start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

std::string TestFile(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + "/" + info->test_suite_name() + "_" + info->name() + "_" + name;
}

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

}  // namespace
