// The drone in the shipped program, driven headless by scripts (the weapon panel, the stick
// step and the HUD's harpoon button), read back from the event log: it is placed, flown over
// to the stacked crates and harpoons one; flown into the ceiling it loses two rotors and
// blows up, and the flight controls close.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/room_script_run.h"

namespace {

using Brakkon::test::All;
using Brakkon::test::Event;
using Brakkon::test::Field;
using Brakkon::test::RunRoom;

// Plays timed JSON steps through RunRoom, then picks events out of the returned log by name and
// checks their fields and frames. Both tests place the drone with a tap on the room and steer it
// with stick steps, so the result depends on the step times. Here the stick is pushed sideways at
// 1.5 and centred at 2.04, about half a second of thrust, and the harpoon waits until 4.5.
TEST(DroneProgram, FlownToTheCratesItHarpoonsOneAndTiesItBack) {
  const std::vector<Event> events = RunRoom(R"([
    {"at": 0.5, "do": "tap", "ui": "Controllables"},
    {"at": 0.7, "do": "tap", "ui": "Drone"},
    {"at": 1, "do": "tap", "world": [-3.05, 1.2, 1.7]},
    {"at": 1.5, "do": "stick", "x": -1, "y": 0},
    {"at": 2.04, "do": "stick", "x": 0, "y": 0},
    {"at": 4.5, "do": "tap", "ui": "DroneHarpoon"},
    {"at": 5.5, "do": "quit"}])");
  ASSERT_EQ(All(events, "drone_placed").size(), 1u);
  const std::vector<const Event*> hits = All(events, "harpoon_hit");
  // Stops the test unless there is exactly one hit, because hits[0] is read below.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(Field(hits[0]->line, "what"), "Crate 3");
  EXPECT_GE(std::stoi(Field(hits[0]->line, "segments")), 2);
  // The flight to the crates must not cost a rotor.
  EXPECT_TRUE(All(events, "propeller_lost").empty());
}

TEST(DroneProgram, KnockedAgainstTheCeilingItLosesTwoRotorsAndExplodes) {
  // Eight rounds of 1.7 seconds, the stick up for 1.2 and down for 0.5: up at 1.5, down at 2.7, up
  // again at 3.2, and so on to 14.6. The script cannot react to the explosion, so its remaining
  // steps still play afterwards.
  const std::vector<Event> events = RunRoom(R"([
    {"at": 0.5, "do": "select_weapon", "name": "Drone"},
    {"at": 1, "do": "tap", "world": [0, 1.2, 1.5]},
    {"at": 1.5, "do": "stick", "x": 0, "y": 1},
    {"at": 2.7, "do": "stick", "x": 0, "y": -1},
    {"at": 3.2, "do": "stick", "x": 0, "y": 1},
    {"at": 4.4, "do": "stick", "x": 0, "y": -1},
    {"at": 4.9, "do": "stick", "x": 0, "y": 1},
    {"at": 6.1, "do": "stick", "x": 0, "y": -1},
    {"at": 6.6, "do": "stick", "x": 0, "y": 1},
    {"at": 7.8, "do": "stick", "x": 0, "y": -1},
    {"at": 8.3, "do": "stick", "x": 0, "y": 1},
    {"at": 9.5, "do": "stick", "x": 0, "y": -1},
    {"at": 10.0, "do": "stick", "x": 0, "y": 1},
    {"at": 11.2, "do": "stick", "x": 0, "y": -1},
    {"at": 11.7, "do": "stick", "x": 0, "y": 1},
    {"at": 12.9, "do": "stick", "x": 0, "y": -1},
    {"at": 13.4, "do": "stick", "x": 0, "y": 1},
    {"at": 14.6, "do": "stick", "x": 0, "y": -1},
    {"at": 15.1, "do": "quit"}])");
  ASSERT_EQ(All(events, "drone_placed").size(), 1u);
  const std::vector<const Event*> lost = All(events, "propeller_lost");
  ASSERT_EQ(lost.size(), 2u);
  // The count is a running total, so the second loss reports 2; Field gives text, hence the
  // string.
  EXPECT_EQ(Field(lost[1]->line, "count"), "2");
  const std::vector<const Event*> exploded = All(events, "drone_exploded");
  ASSERT_EQ(exploded.size(), 1u);
  // The second lost rotor sets off the explosion within the same frame, not some time later.
  EXPECT_EQ(exploded[0]->frame, lost[1]->frame);
  EXPECT_EQ(All(events, "explosion").size(), 1u);
  EXPECT_EQ(All(events, "weapon_removed", "Drone").size(), 1u);
  // The log must end with the scripted quit, which shows the run went on after the drone was gone.
  EXPECT_EQ(Field(events.back().line, "event"), "quit");
  bool controlsClosed = false;
  // The mode can be logged more than once in a run, so one event that says false in the
  // explosion's frame is enough.
  for (const Event* e : All(events, "controls_mode"))
    controlsClosed = controlsClosed || (e->frame == exploded[0]->frame && e->Has("false"));
  EXPECT_TRUE(controlsClosed) << "the flight controls close with the explosion";
}

}  // namespace
