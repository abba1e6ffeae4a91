// The rooms as a player reaches them, through the shipped program: the room window's buttons
// change rooms, and each room breaks under a rocket; in the gravity lab gravity turned upside
// down throws the dummies, and the reset brings it back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/room_script_json.h"
#include "tests/support/test_files.h"

namespace {

std::vector<nlohmann::json> RunScript(const std::string& script) {
  return Brakkon::test::RunRoomScriptJson(script, Brakkon::test::FreshDataFolder());
}

size_t IndexOf(const std::vector<nlohmann::json>& events, const std::string& name,
               const std::string& field = "", const nlohmann::json& value = {}, size_t from = 0) {
  for (size_t i = from; i < events.size(); ++i)
    if (events[i]["event"] == name && (field.empty() || events[i][field] == value)) return i;
  return events.size();
}

/// The first `gravity` event from `from` on whose value is `value` (32-bit floats, so near).
size_t GravityAt(const std::vector<nlohmann::json>& events, double value, size_t from) {
  for (size_t i = from; i < events.size(); ++i)
    if (events[i]["event"] == "gravity" &&
        std::abs(events[i]["value"].get<double>() - value) < 1e-3)
      return i;
  return events.size();
}

size_t CountBetween(const std::vector<nlohmann::json>& events, const std::string& name, size_t from,
                    size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to && i < events.size(); ++i)
    n += events[i]["event"] == name;
  return n;
}

TEST(RoomsProgramTest, TheRoomWindowChangesRoomsAndEachRoomIsWrecked) {
  const std::vector<nlohmann::json> events = RunScript(R"([
      {"at": 0.3, "do": "tap", "ui": "Rooms"},
      {"at": 1.0, "do": "tap", "ui": "Bar"},
      {"at": 1.6, "do": "tap", "ui": "Explosives"},
      {"at": 1.8, "do": "tap", "ui": "Rocket"},
      {"at": 2.0, "do": "tap", "ui": "Explosives"},
      {"at": 2.2, "do": "tap", "world": [3.5, 0.8, 2.9]},
      {"at": 4.2, "do": "tap", "ui": "Rooms"},
      {"at": 4.9, "do": "tap", "ui": "GravityLab"},
      {"at": 5.5, "do": "tap", "world": [3.6, 0.8, 3.6]},
      {"at": 6.5, "do": "tap", "ui": "Gravity"},
      {"at": 6.8, "do": "tap", "ui": "Gravity-1"},
      {"at": 8.5, "do": "tap", "ui": "Reset"},
      {"at": 9.0, "do": "quit"}])");
  const size_t bar = IndexOf(events, "room_reset", "room", "Rooms/Bar");
  ASSERT_LT(bar, events.size()) << "the Bar button changed the room";
  EXPECT_EQ(events[bar]["id"], 0);
  const size_t lab = IndexOf(events, "room_reset", "room", "Rooms/GravityLab", bar);
  ASSERT_LT(lab, events.size()) << "the GravityLab button changed the room";
  EXPECT_EQ(events[lab]["id"], 2);

  // The bar: the rocket sets off the kegs, which wreck the counter's end and the lamp on the
  // cabinet.
  EXPECT_GE(CountBetween(events, "explosion", bar, lab), 1u);
  EXPECT_GE(CountBetween(events, "breakable_broken", bar, lab), 4u);
  bool lampBroken = false;
  for (size_t i = bar; i < lab; ++i)
    lampBroken =
        lampBroken || (events[i]["event"] == "breakable_broken" &&
                       events[i]["name"].get<std::string>().find("Lamp") != std::string::npos);
  EXPECT_TRUE(lampBroken);

  // The gravity lab: a rocket into the barrels, then gravity upside down throws the dummies,
  // and the reset brings gravity back.
  const size_t upsideDown = GravityAt(events, 9.81, lab);
  ASSERT_LT(upsideDown, events.size());
  EXPECT_GE(CountBetween(events, "explosion", lab, upsideDown), 1u);
  const size_t reset = IndexOf(events, "room_reset", "", {}, upsideDown);
  ASSERT_LT(reset, events.size());
  EXPECT_EQ(events[reset]["room"], "Rooms/GravityLab");
  EXPECT_GE(CountBetween(events, "character_ragdoll", upsideDown, reset), 2u);
  EXPECT_LT(GravityAt(events, -9.81, reset), events.size());
}

}  // namespace
