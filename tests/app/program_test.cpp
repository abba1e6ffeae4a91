// The shipped program driven from its command line, as QA and CI run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

struct ProgramRun {
  int exitCode;
  std::string output;
};

using Brakkon::test::TestFile;

ProgramRun RunProgram(const std::string& arguments) {
  const std::string out = TestFile("output.txt");
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " --data-dir " + Brakkon::test::FreshDataFolder() +
                              " " + arguments + " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = TestFile(name);
  std::ofstream(path) << text;
  return path;
}

TEST(ProgramTest, HeadlessRunStopsAfterItsFrames) {
  const ProgramRun run = RunProgram("--headless --frames 30");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Stopped after 30 frames"), std::string::npos) << run.output;
}

TEST(ProgramTest, ScriptedTapIsLoggedAndTheRunEnds) {
  const std::string script = Write("tap.json", R"([{"at": 0.5, "do": "tap", "x": 0.5, "y": 0.55},
                                                  {"at": 1.0, "do": "quit"}])");
  const std::string log = TestFile("events.jsonl");
  const ProgramRun run =
      RunProgram("--headless --seed 7 --scene Sandbox --script " + script + " --log-events " + log);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Other events (props landing) come and go; the blast must be logged before the quit.
  std::ifstream in(log);
  std::string line;
  int explosionLine = -1, quitLine = -1;
  for (int n = 0; std::getline(in, line); ++n) {
    if (line.find("\"event\":\"explosion\"") != std::string::npos && explosionLine < 0)
      explosionLine = n;
    if (line.find("\"event\":\"quit\"") != std::string::npos) quitLine = n;
  }
  EXPECT_GE(explosionLine, 0);
  EXPECT_GT(quitLine, explosionLine);
}

struct BadStart {
  const char* name;
  std::string arguments;
  std::string mentions;
};

class ProgramRefusesTest : public ::testing::TestWithParam<BadStart> {};

TEST_P(ProgramRefusesTest, WithAClearMessage) {
  std::string arguments = GetParam().arguments;
  if (const size_t at = arguments.find("{broken-script}"); at != std::string::npos)
    arguments.replace(at, 15, Write("bad.json", R"([{"do": "fly"}])"));
  const ProgramRun run = RunProgram(arguments);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find(GetParam().mentions), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRefusesTest,
    ::testing::Values(BadStart{"BadNumber", "--frames many", "--frames"},
                      BadStart{"UnknownOption", "--fly", "--fly"},
                      BadStart{"UnknownScene", "--headless --frames 1 --scene Moon", "Moon"},
                      BadStart{"ScreenshotWithoutFrames", "--screenshot a.png", "--frames"},
                      BadStart{"BrokenScript", "--headless --script {broken-script}",
                               "unknown step \"fly\""}),
    [](const ::testing::TestParamInfo<BadStart>& p) { return std::string(p.param.name); });

}  // namespace

namespace {

struct LoggedEvent {
  std::string event;
  std::string weapon;
  std::string name;  // a breakable's name or a character's
  bool explosive = false;
  long frame = -1;
  int holes = -1;    // a bullet hole's count of holes
  std::string clip;  // a sound's clip
};

std::vector<LoggedEvent> ReadLog(const std::string& path) {
  std::vector<LoggedEvent> events;
  std::ifstream in(path);
  std::string line;
  auto field = [](const std::string& l, const std::string& key) -> std::string {
    const std::string k = "\"" + key + "\":";
    const size_t at = l.find(k);
    if (at == std::string::npos) return {};
    size_t start = at + k.size();
    if (l[start] == '"') {
      const size_t end = l.find('"', start + 1);
      return l.substr(start + 1, end - start - 1);
    }
    const size_t end = l.find_first_of(",}", start);
    return l.substr(start, end - start);
  };
  while (std::getline(in, line)) {
    LoggedEvent e;
    e.event = field(line, "event");
    e.weapon = field(line, "weapon");
    e.name = field(line, "name");
    if (e.name.empty()) e.name = field(line, "character");
    e.explosive = field(line, "explosive") == "true";
    const std::string frame = field(line, "frame");
    e.frame = frame.empty() ? -1 : std::stol(frame);
    const std::string holes = field(line, "holes");
    e.holes = holes.empty() ? -1 : std::stoi(holes);
    e.clip = field(line, "clip");
    events.push_back(e);
  }
  return events;
}

const LoggedEvent* FindAfter(const std::vector<LoggedEvent>& events, size_t& at,
                             const std::string& event, const std::string& weapon = "") {
  for (; at < events.size(); ++at)
    if (events[at].event == event && (weapon.empty() || events[at].weapon == weapon))
      return &events[at++];
  return nullptr;
}

// Runs the room scene headless on a script and returns its events; fails the test when the
// program does not end cleanly.
std::vector<LoggedEvent> RunRoomScript(const std::string& name, int seed,
                                       const std::string& steps) {
  const std::string script = Write(name + ".json", steps);
  const std::string log = TestFile(name + ".jsonl");
  const ProgramRun run = RunProgram("--headless --seed " + std::to_string(seed) +
                                    " --scene Brakkon --script " + script + " --log-events " + log);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return ReadLog(log);
}

// The room as a player meets it: each of the three weapons fired into the furnished room,
// then a reset.
TEST(ProgramTest, ThreeWeaponsFiredIntoTheRoomAndAReset) {
  const std::vector<LoggedEvent> events = RunRoomScript("room", 3, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Rocket"},
      {"at": 0.6, "do": "tap", "x": 0.5, "y": 0.45},
      {"at": 2.0, "do": "select_weapon", "name": "Pistol"},
      {"at": 2.1, "do": "tap", "world": [-1.0, 3.0, 4.99]},
      {"at": 2.6, "do": "select_weapon", "name": "Bow"},
      {"at": 2.7, "do": "tap", "x": 0.7, "y": 0.6},
      {"at": 4.0, "do": "reset"},
      {"at": 4.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());

  size_t at = 0;
  ASSERT_NE(FindAfter(events, at, "room_spawned"), nullptr);
  // The rocket: fired, then its explosion, then removed in the very next frame.
  ASSERT_NE(FindAfter(events, at, "weapon_selected", "Rocket"), nullptr);
  ASSERT_NE(FindAfter(events, at, "weapon_fired", "Rocket"), nullptr);
  const LoggedEvent* explosion = FindAfter(events, at, "explosion");
  ASSERT_NE(explosion, nullptr);
  const LoggedEvent* removed = FindAfter(events, at, "weapon_removed", "Rocket");
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->frame, explosion->frame + 1);
  // The pistol leaves a bullet hole; the bow's one arrow starts a reload.
  ASSERT_NE(FindAfter(events, at, "weapon_fired", "Pistol"), nullptr);
  ASSERT_NE(FindAfter(events, at, "bullet_hole"), nullptr);
  ASSERT_NE(FindAfter(events, at, "weapon_fired", "Bow"), nullptr);
  ASSERT_NE(FindAfter(events, at, "reload_started"), nullptr);
  ASSERT_NE(FindAfter(events, at, "room_reset"), nullptr);
  ASSERT_NE(FindAfter(events, at, "quit"), nullptr);
}

// The room wrecked as a player wrecks it: a rocket into the barrels, one through the framed
// pane, pistol shots into the brick wall; then the dummies that were knocked down get up.
TEST(ProgramTest, TheFurnishedRoomBreaksChainsFracturesPitsAndItsDummiesGetUp) {
  const std::vector<LoggedEvent> events = RunRoomScript("wreck", 5, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Rocket"},
      {"at": 0.6, "do": "tap", "world": [3.6, 0.8, 2.8]},
      {"at": 2.0, "do": "tap", "world": [-1.7, 0.8, 2.4]},
      {"at": 3.5, "do": "select_weapon", "name": "Pistol"},
      {"at": 3.6, "do": "tap", "world": [-4.35, 2.5, 3.0]},
      {"at": 4.0, "do": "tap", "world": [-4.35, 2.2, 2.0]},
      {"at": 14.0, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  auto all = [&](const std::string& event) {
    std::vector<const LoggedEvent*> found;
    for (const LoggedEvent& e : events)
      if (e.event == event) found.push_back(&e);
    return found;
  };

  // The first rocket sets off every barrel in the corner, each once, all in one frame.
  size_t at = 0;
  ASSERT_NE(FindAfter(events, at, "weapon_fired", "Rocket"), nullptr);
  const LoggedEvent* explosion = FindAfter(events, at, "explosion");
  ASSERT_NE(explosion, nullptr);
  std::vector<std::string> barrels;
  for (const LoggedEvent* e : all("breakable_broken")) {
    if (!e->explosive) continue;
    EXPECT_EQ(e->frame, explosion->frame) << e->name;
    barrels.push_back(e->name);
  }
  std::sort(barrels.begin(), barrels.end());
  EXPECT_EQ(barrels, (std::vector<std::string>{"Explosive Barrel 1", "Explosive Barrel 2",
                                               "Explosive Barrel 3", "Explosive Barrel 4"}));
  // Furniture swaps to its pieces; the pane breaks into shards; the wall is pitted.
  EXPECT_GE(all("breakable_broken").size(), barrels.size() + 1) << "furniture broke too";
  EXPECT_FALSE(all("glass_fractured").empty());
  EXPECT_FALSE(all("voxel_remeshed").empty());
  // Dummies near the blasts fall, and every one that fell without dying gets up again.
  const auto fell = all("character_ragdoll");
  ASSERT_FALSE(fell.empty());
  for (const LoggedEvent* f : fell) {
    bool died = false, gotUp = false;
    for (const LoggedEvent* d : all("character_died"))
      died = died || d->name == f->name;
    for (const LoggedEvent* g : all("character_getup"))
      gotUp = gotUp || (g->name == f->name && g->frame > f->frame);
    EXPECT_TRUE(died || gotUp) << f->name << " fell and neither died nor got up";
  }
  ASSERT_NE(FindAfter(events, at, "quit"), nullptr);
}

// Three pistol shots at a dummy within a second: the first two make it flinch, the third
// knocks it down, and it gets up again.
TEST(ProgramTest, ThreePistolShotsInASecondKnockADummyDownAndItGetsUp) {
  const std::vector<LoggedEvent> events = RunRoomScript("pistol", 2, R"([
      {"at": 0.3, "do": "select_weapon", "name": "Pistol"},
      {"at": 0.5, "do": "tap", "world": [-0.3, 1.3, 3.6]},
      {"at": 0.8, "do": "tap", "world": [-0.3, 1.3, 3.6]},
      {"at": 1.1, "do": "tap", "world": [-0.3, 1.3, 3.6]},
      {"at": 8.0, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  size_t at = 0;
  for (int shot = 0; shot < 2; ++shot) {
    ASSERT_NE(FindAfter(events, at, "weapon_fired", "Pistol"), nullptr) << shot;
    const LoggedEvent* flinch = FindAfter(events, at, "character_flinch");
    ASSERT_NE(flinch, nullptr) << shot;
    EXPECT_EQ(flinch->name, "Breakable Dummy");
  }
  ASSERT_NE(FindAfter(events, at, "weapon_fired", "Pistol"), nullptr);
  const LoggedEvent* fell = FindAfter(events, at, "character_ragdoll");
  ASSERT_NE(fell, nullptr);
  EXPECT_EQ(fell->name, "Breakable Dummy");
  const LoggedEvent* up = FindAfter(events, at, "character_getup");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->name, "Breakable Dummy");
}

// Bullet holes belong to the room they were shot into: a reset starts the fresh room with
// none.
TEST(ProgramTest, AResetClearsTheBulletHoles) {
  const std::vector<LoggedEvent> events = RunRoomScript("holes", 4, R"([
      {"at": 0.3, "do": "select_weapon", "name": "Pistol"},
      {"at": 0.5, "do": "tap", "world": [-1.0, 3.0, 4.99]},
      {"at": 1.0, "do": "tap", "world": [1.0, 3.0, 4.99]},
      {"at": 1.5, "do": "reset"},
      {"at": 2.0, "do": "tap", "world": [0.0, 3.0, 4.99]},
      {"at": 2.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::vector<int> holes;
  for (const LoggedEvent& e : events)
    if (e.event == "bullet_hole") holes.push_back(e.holes);
  EXPECT_EQ(holes, (std::vector<int>{1, 2, 1}));
}

// A new player's first tap fires: the Pistol is selected when the room scene starts.
TEST(ProgramTest, TheFirstTapFiresThePistol) {
  const std::vector<LoggedEvent> events = RunRoomScript("first_tap", 6, R"([
      {"at": 0.5, "do": "tap", "world": [0.0, 3.0, 4.99]},
      {"at": 1.0, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  size_t at = 0;
  ASSERT_NE(FindAfter(events, at, "weapon_selected", "Pistol"), nullptr);
  ASSERT_NE(FindAfter(events, at, "weapon_fired", "Pistol"), nullptr);
}

// A tap the weapon refuses (the bow's one arrow is reloading) answers with the empty click.
TEST(ProgramTest, ARefusedTapPlaysTheEmptyClick) {
  const std::vector<LoggedEvent> events = RunRoomScript("refused", 8, R"([
      {"at": 0.3, "do": "select_weapon", "name": "Bow"},
      {"at": 0.5, "do": "tap", "world": [0.0, 2.0, 4.99]},
      {"at": 0.7, "do": "tap", "world": [0.0, 2.0, 4.99]},
      {"at": 1.0, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  size_t at = 0;
  ASSERT_NE(FindAfter(events, at, "weapon_fired", "Bow"), nullptr);
  ASSERT_NE(FindAfter(events, at, "reload_started"), nullptr);
  int clicks = 0, fired = 0;
  for (; at < events.size(); ++at) {
    clicks += events[at].event == "sound" && events[at].clip == "empty_click";
    fired += events[at].event == "weapon_fired";
  }
  EXPECT_EQ(fired, 0) << "the second tap is refused";
  EXPECT_EQ(clicks, 1);
}

}  // namespace
