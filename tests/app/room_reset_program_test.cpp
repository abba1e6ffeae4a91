// Resets as the player makes them, through the shipped program: a reset right around a
// rocket's impact leaves a fresh room that nothing of the old one touches, and a burst
// of reset requests in one frame makes one reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

using Brakkon::test::TestFile;

// Runs the room headless on `script` and returns its event log, one object a line.
std::vector<nlohmann::json> RunScript(const std::string& script, const std::string& extra = "") {
  const std::string scriptFile = TestFile("script.json");
  const std::string events = TestFile("events.jsonl");
  const std::string out = TestFile("output.txt");
  std::ofstream(scriptFile) << script;
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " --headless --seed 1 --scene Brakkon --data-dir " +
                              Brakkon::test::FreshDataFolder() + " --script " + scriptFile +
                              " --log-events " + events + " " + extra + " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  std::vector<nlohmann::json> lines;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);)
    lines.push_back(nlohmann::json::parse(line));
  return lines;
}

size_t IndexOf(const std::vector<nlohmann::json>& events, const std::string& name,
               size_t from = 0) {
  for (size_t i = from; i < events.size(); ++i)
    if (events[i]["event"] == name) return i;
  return events.size();
}

// The rocket fired at 0.4 s into the barrels strikes in frame 46 (at 1/60 s a frame).
constexpr int kImpactFrame = 46;

class ResetAroundImpact : public ::testing::TestWithParam<int> {};

TEST_P(ResetAroundImpact, LeavesAFreshRoomThatNothingOfTheOldOneTouches) {
  const int resetFrame = kImpactFrame + GetParam();
  std::ostringstream script;
  script << R"([{"at": 0.3, "do": "select_weapon", "name": "Rocket"},
      {"at": 0.4, "do": "tap", "world": [3.6, 0.8, 2.8]},
      {"at": )"
         << (resetFrame - 0.5) / 60.0 << R"(, "do": "reset"},
      {"at": 2.5, "do": "select_weapon", "name": "Rocket"},
      {"at": 2.6, "do": "tap", "world": [3.6, 0.8, 2.8]},
      {"at": 4.5, "do": "quit"}])";
  const std::vector<nlohmann::json> events = RunScript(script.str());
  const size_t reset = IndexOf(events, "room_reset");
  ASSERT_LT(reset, events.size());
  EXPECT_EQ(events[reset]["frame"], resetFrame);
  if (GetParam() > 0) {
    // The rocket struck before the reset: its chain went off in the old room.
    EXPECT_LT(IndexOf(events, "explosion"), reset);
  }

  // Between the reset and the second rocket, the fresh room is left alone.
  const size_t secondShot = IndexOf(events, "weapon_fired", reset);
  ASSERT_LT(secondShot, events.size());
  for (size_t i = reset + 1; i < secondShot; ++i) {
    const std::string name = events[i]["event"];
    for (const char* forbidden :
         {"explosion", "breakable_broken", "destroyable_destroyed", "character_ragdoll",
          "character_died", "glass_fractured", "glass_shattered", "rigid_glass_shattered",
          "limb_destroyed", "limb_torn_off", "voxel_remeshed", "room_boundary_left"})
      EXPECT_NE(name, forbidden) << "frame " << events[i]["frame"] << " after the reset";
  }
  // The second rocket finds every barrel whole: each breaks once, in one frame.
  std::vector<std::string> barrels;
  for (size_t i = secondShot; i < events.size(); ++i) {
    if (events[i]["event"] == "breakable_broken" && events[i]["explosive"] == true)
      barrels.push_back(events[i]["name"]);
  }
  std::sort(barrels.begin(), barrels.end());
  EXPECT_EQ(barrels, (std::vector<std::string>{"Explosive Barrel 1", "Explosive Barrel 2",
                                               "Explosive Barrel 3", "Explosive Barrel 4"}));
}

// One frame before the rocket's impact, in its frame, one frame after.
INSTANTIATE_TEST_SUITE_P(Frames, ResetAroundImpact, ::testing::Values(-1, 0, 1));

TEST(RoomResetProgramTest, ManyResetRequestsInOneFrameMakeOneReset) {
  std::ostringstream script;
  script << "[";
  for (int i = 0; i < 200; ++i)
    script << R"({"at": 0.5, "do": "reset"},)";
  script << R"({"at": 0.6, "do": "reset"}, {"at": 1.0, "do": "quit"}])";
  const std::vector<nlohmann::json> events = RunScript(script.str());
  std::vector<int> resetFrames;
  int spawned = 0;
  for (const nlohmann::json& e : events) {
    if (e["event"] == "room_reset") resetFrames.push_back(e["frame"]);
    if (e["event"] == "room_spawned") ++spawned;
  }
  // The burst is one reset; the request of a later frame is a reset of its own.
  ASSERT_EQ(resetFrames.size(), 2u);
  EXPECT_NE(resetFrames[0], resetFrames[1]);
  EXPECT_EQ(spawned, 3) << "the room at start and one copy per reset";
}

TEST(RoomResetProgramTest, TwoRunsWithTheSameSeedLogTheSameEvents) {
  // Resets on a prepared copy, two in a row (the second finds its copy unfinished), a room
  // change and back, with rockets into the barrels between them.
  const std::string script = R"([{"at": 0.3, "do": "select_weapon", "name": "Rocket"},
      {"at": 0.4, "do": "tap", "world": [3.6, 0.8, 2.8]},
      {"at": 1.2, "do": "reset"},
      {"at": 1.22, "do": "reset"},
      {"at": 1.5, "do": "select_weapon", "name": "Rocket"},
      {"at": 1.6, "do": "tap", "world": [3.6, 0.8, 2.8]},
      {"at": 2.4, "do": "tap", "ui": "Rooms"},
      {"at": 3.0, "do": "tap", "ui": "Bar"},
      {"at": 3.5, "do": "tap", "ui": "Rooms"},
      {"at": 4.1, "do": "tap", "ui": "Default"},
      {"at": 4.6, "do": "reset"},
      {"at": 5.0, "do": "quit"}])";
  const std::vector<nlohmann::json> first = RunScript(script);
  const std::vector<nlohmann::json> second = RunScript(script);
  std::vector<bool> prepared;
  int spawned = 0;
  for (const nlohmann::json& e : first) {
    if (e["event"] == "room_reset") prepared.push_back(e["prepared"]);
    spawned += e["event"] == "room_spawned";
  }
  // Three resets and two room changes: the second reset and the room changes build their
  // room in the frame.
  EXPECT_EQ(prepared, (std::vector<bool>{true, false, false, false, true}));
  EXPECT_EQ(spawned, 6);
  EXPECT_GT(first.size(), 20u);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i)
    ASSERT_EQ(first[i], second[i]) << "event " << i;
}

}  // namespace
