// The arcade cabinet through the shipped program: a rocket at it unlocks the mini-game, and
// the main menu of this and of every later run shows the arcade entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

class ArcadeProgramTest : public ::testing::Test {
 protected:
  ArcadeProgramTest() {
    std::string pattern = ::testing::TempDir() + "/brakkon-arcade-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
  }
  ~ArcadeProgramTest() override {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Runs the program headless on `script` with this test's data folder; returns its events
  // and whether it exited cleanly.
  std::vector<nlohmann::json> Run(const std::string& script, const std::string& scene,
                                  bool* cleanExit = nullptr) {
    const std::string scriptFile = (folder / "script.json").string();
    const std::string events = (folder / "events.jsonl").string();
    std::ofstream(scriptFile) << script;
    const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                                BRAKKON_PROGRAM + " --headless --seed 1 --scene " + scene +
                                " --data-dir " + (folder / "data").string() + " --script " +
                                scriptFile + " --log-events " + events + " > " +
                                (folder / "output.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    if (cleanExit) *cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::vector<nlohmann::json> lines;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);)
      lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  static int Count(const std::vector<nlohmann::json>& events, const std::string& name) {
    int n = 0;
    for (const auto& e : events)
      n += e["event"] == name;
    return n;
  }

  std::filesystem::path folder;
};

// The room window stays open after a room is picked; Rooms twice closes it again.
constexpr const char* kRocketAtTheCabinet = R"([
  {"at": 0.5, "do": "tap", "ui": "Rooms"},
  {"at": 1.0, "do": "tap", "ui": "Arcade"},
  {"at": 1.5, "do": "tap", "ui": "Rooms"},
  {"at": 1.8, "do": "tap", "ui": "Rooms"},
  {"at": 2.0, "do": "select_weapon", "name": "Rocket"},
  {"at": 2.2, "do": "tap", "world": [-1.2, 1.0, 4.1]},
  {"at": 4.0, "do": "quit"}])";

constexpr const char* kTapTheArcadeEntry = R"([
  {"at": 0.5, "do": "tap", "ui": "Arcade"},
  {"at": 0.7, "do": "quit"}])";

TEST_F(ArcadeProgramTest, ARocketAtTheCabinetUnlocksTheMiniGameForLaterRuns) {
  bool clean = false;
  // Locked at first: the menu has no arcade entry to tap.
  auto before = Run(kTapTheArcadeEntry, "Menu", &clean);
  EXPECT_EQ(Count(before, "scene_requested"), 0);

  auto room = Run(kRocketAtTheCabinet, "Brakkon", &clean);
  EXPECT_TRUE(clean);
  EXPECT_EQ(Count(room, "minigame_unlocked"), 1);

  // A later run, with the same data folder, shows the entry and it leads to the mini-game.
  auto after = Run(kTapTheArcadeEntry, "Menu", &clean);
  EXPECT_TRUE(clean);
  bool toMiniGame = false;
  for (const auto& e : after)
    toMiniGame |= e["event"] == "scene_requested" && e["name"] == "MiniGame";
  EXPECT_TRUE(toMiniGame);
  EXPECT_EQ(Count(after, "save_loaded"), 1);

  // Breaking the cabinet again unlocks nothing new.
  auto again = Run(kRocketAtTheCabinet, "Brakkon", &clean);
  EXPECT_EQ(Count(again, "minigame_unlocked"), 0);
}

}  // namespace
