// The space station and the subway as a player meets them, through the shipped program: a
// rocket through the space window empties the room into space, the planet cannon's secret
// fires once for each copy of the room, and a minute of wrecking in the subway car keeps
// everything inside the car.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/room_script_run.h"

namespace Brakkon::test {
namespace {

/// The steps that open the room window and pick `room`, starting at `at` seconds.
std::string GoTo(const std::string& room, double at = 0.3) {
  return R"({"at": )" + std::to_string(at) + R"(, "do": "tap", "ui": "Rooms"},
      {"at": )" +
         std::to_string(at + 0.7) + R"(, "do": "tap", "ui": ")" + room + R"("},)";
}

std::string Rocket(double at) {
  return R"({"at": )" + std::to_string(at) + R"(, "do": "tap", "ui": "Explosives"},
      {"at": )" +
         std::to_string(at + 0.2) + R"(, "do": "tap", "ui": "Rocket"},
      {"at": )" +
         std::to_string(at + 0.4) + R"(, "do": "tap", "ui": "Explosives"},)";
}

struct Body {
  std::string name;
  double x, y, z;
};

/// The bodies logged by log_bodies steps between events `from` and `to`.
std::vector<Body> Bodies(const std::vector<Event>& events, size_t from = 0,
                         size_t to = static_cast<size_t>(-1)) {
  std::vector<Body> bodies;
  for (size_t i = from; i < events.size() && i < to; ++i) {
    if (events[i].event != "body") continue;
    const nlohmann::json j = nlohmann::json::parse(events[i].line);
    bodies.push_back({j["name"], j["position"][0], j["position"][1], j["position"][2]});
  }
  return bodies;
}

size_t IndexOf(const std::vector<Event>& events, const std::string& name, size_t from = 0) {
  for (size_t i = from; i < events.size(); ++i)
    if (events[i].event == name) return i;
  return events.size();
}

TEST(SpaceRoomProgramTest, ARocketThroughTheWindowEmptiesTheRoomIntoSpace) {
  const std::vector<Event> events = RunRoom("[" + GoTo("Space") + Rocket(1.6) + R"(
      {"at": 2.4, "do": "log_bodies"},
      {"at": 2.5, "do": "tap", "world": [0.5, 2.2, 5.1]},
      {"at": 7.0, "do": "log_bodies"},
      {"at": 20.0, "do": "tap", "world": [-8.0, 6.0, 60.0]},
      {"at": 22.0, "do": "quit"}])");
  const Event* room = First(events, "room_reset");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(Field(room->line, "room"), "Rooms/Space");
  const Event* shattered = First(events, "rigid_glass_shattered");
  ASSERT_NE(shattered, nullptr) << "the rocket broke the space window";
  EXPECT_EQ(Field(shattered->line, "space"), "true");
  // Gravity off and locked through the gravity controller; the suction ran its 37 steps.
  bool weightless = false;
  for (const Event* g : All(events, "gravity"))
    weightless = weightless || (g->t >= shattered->t && std::stod(Field(g->line, "value")) == 0);
  EXPECT_TRUE(weightless);
  const Event* suction = First(events, "space_suction_ended");
  ASSERT_NE(suction, nullptr);
  EXPECT_EQ(Field(suction->line, "steps"), "37");

  // Before: everything inside. After: most of the room has gone out through the window.
  const size_t opened = IndexOf(events, "rigid_glass_shattered");
  const std::vector<Body> before = Bodies(events, 0, opened);
  for (const Body& b : before)
    EXPECT_LT(b.z, 5.0) << b.name;
  const size_t secondLog = IndexOf(events, "body", IndexOf(events, "space_suction_ended"));
  const std::vector<Body> after = Bodies(events, secondLog);
  ASSERT_GT(after.size(), 20u);
  size_t out = 0;
  for (const Body& b : after)
    out += b.z > 5.5;
  EXPECT_GT(out, after.size() * 3 / 4)
      << after.size() - out << " of " << after.size() << " bodies still inside";

  // The rocket fired out of the open window into space leaves the room and never explodes.
  const Event* inSpace = First(events, "weapon_in_space", "Rocket");
  ASSERT_NE(inSpace, nullptr);
  EXPECT_GT(inSpace->t, 9.0);
  for (const Event* e : All(events, "explosion"))
    EXPECT_LT(e->t, 9.0) << e->line;
}

TEST(SpaceRoomProgramTest, ThePlanetSecretFiresOncePerCopyOfTheRoom) {
  // No weapon: the pistol's button picks it and a second tap puts it away. Then the cannon's
  // barrel, twice; a reset brings a fresh cannon, which fires again.
  const std::vector<Event> events = RunRoom("[" + GoTo("Space") + R"(
      {"at": 1.6, "do": "tap", "ui": "Guns"},
      {"at": 1.8, "do": "tap", "ui": "Pistol"},
      {"at": 2.0, "do": "tap", "ui": "Pistol"},
      {"at": 2.2, "do": "tap", "ui": "Guns"},
      {"at": 2.4, "do": "tap", "world": [3.9, 0.6, 3.4]},
      {"at": 2.8, "do": "tap", "world": [3.93, 2.05, 3.5]},
      {"at": 3.4, "do": "tap", "world": [3.93, 2.05, 3.5]},
      {"at": 5.0, "do": "tap", "ui": "Reset"},
      {"at": 5.6, "do": "tap", "world": [3.93, 2.05, 3.5]},
      {"at": 6.0, "do": "quit"}])");
  const Event* deselected = nullptr;
  for (const Event* e : All(events, "weapon_selected"))
    if (Field(e->line, "weapon").empty()) deselected = e;
  ASSERT_NE(deselected, nullptr) << "tapping the selected pistol puts it away";
  const auto shots = All(events, "planet_secret");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NEAR(shots[0]->t, 2.8, 0.1) << "the touch on the console's foot did nothing";
  const Event* reset = First(events, "room_reset");
  ASSERT_NE(reset, nullptr);
  size_t afterFirst = 0;
  for (const Event* s : shots)
    afterFirst += s->t > 3.0 && s->t < reset->t;
  EXPECT_EQ(afterFirst, 0u) << "the second touch on the same cannon did nothing";
}

TEST(SubwayRoomProgramTest, AMinuteOfWreckingStaysInsideTheCar) {
  std::string steps = "[" + GoTo("Subway") + Rocket(1.6);
  const char* targets[] = {"[0.3, 0.6, 2.2]", "[-1.15, 0.5, -1.3]", "[1.15, 0.5, 4.0]",
                           "[0.8, 0.3, 7.2]", "[-0.4, 1.0, -0.5]",  "[1.15, 0.5, -4.0]"};
  double at = 2.4;
  for (int round = 0; round < 2; ++round)
    for (const char* target : targets) {
      steps += R"({"at": )" + std::to_string(at) + R"(, "do": "tap", "world": )" + target + "},";
      at += 4.5;
    }
  steps += R"({"at": 58.0, "do": "log_bodies"}, {"at": 60.0, "do": "quit"}])";
  const std::vector<Event> events = RunRoom(steps);
  const Event* room = First(events, "room_reset");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(Field(room->line, "room"), "Rooms/Subway");
  EXPECT_GE(All(events, "breakable_broken").size(), 6u);
  EXPECT_GE(All(events, "character_ragdoll").size(), 2u);
  EXPECT_EQ(First(events, "room_boundary_left"), nullptr)
      << First(events, "room_boundary_left")->line;
  const std::vector<Body> bodies = Bodies(events);
  ASSERT_GT(bodies.size(), 30u);
  // Within the car's shell (2.5 m either side, 8.5 m to either end, floor and roof 0.5 m thick).
  for (const Body& b : bodies) {
    EXPECT_LT(std::abs(b.x), 2.5) << b.name;
    EXPECT_GT(b.y, -0.5) << b.name;
    EXPECT_LT(b.y, 2.9) << b.name;
    EXPECT_LT(std::abs(b.z), 8.5) << b.name;
  }
}

}  // namespace
}  // namespace Brakkon::test
