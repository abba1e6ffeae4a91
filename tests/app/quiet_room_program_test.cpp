// The furnished room through the shipped program: left alone, round props lying on their
// sides stay where they were put and nothing falls off the table or the shelves; under
// repeated rockets, nothing that breaks passes through the floor or the walls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/room_script_json.h"
#include "tests/support/test_files.h"

namespace {

struct Place {
  double x = 0, y = 0, z = 0;
};

std::vector<nlohmann::json> RunScript(const std::string& script) {
  return Brakkon::test::RunRoomScriptJson(script, Brakkon::test::FreshDataFolder());
}

// Where each loose body is at each "log_bodies" step of `script`, by its hierarchy path.
std::vector<std::map<std::string, Place>> BodiesOver(const std::string& script) {
  std::vector<std::map<std::string, Place>> moments;
  int frame = -1;
  for (const nlohmann::json& e : RunScript(script)) {
    if (e["event"] != "body") continue;
    if (e["frame"].get<int>() != frame) {
      frame = e["frame"].get<int>();
      moments.emplace_back();
    }
    const auto& p = e["position"];
    moments.back()[e["name"].get<std::string>()] = {p[0], p[1], p[2]};
  }
  return moments;
}

double Distance(const Place& a, const Place& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Cans, bottles, the pipe and the melon used to roll off the table and the shelf within
// seconds (metres by the end of a minute); later the table, the chairs and the shelf with
// everything on them crept a few centimetres over the minute. From 3 s (props set down
// settle first) to 60 s: nothing drops and nothing travels a centimetre.
TEST(QuietRoom, AMinuteWithoutInputMovesNothingOffItsPlace) {
  const std::vector<std::map<std::string, Place>> moments =
      BodiesOver(R"([{"at": 3, "do": "log_bodies"}, {"at": 20, "do": "log_bodies"},
        {"at": 40, "do": "log_bodies"}, {"at": 60, "do": "log_bodies"},
        {"at": 60.1, "do": "quit"}])");
  ASSERT_EQ(moments.size(), 4u);
  const std::map<std::string, Place>& start = moments.front();
  EXPECT_GT(start.size(), 20u);
  for (const auto& moment : moments) {
    for (const auto& [name, place] : moment) {
      const auto was = start.find(name);
      ASSERT_NE(was, start.end()) << name << " appeared in a quiet room";
      EXPECT_LT(Distance(was->second, place), 0.01) << name;
      EXPECT_GT(place.y, was->second.y - 0.02) << name << " fell";
    }
  }
}

// Rockets at the framed pane, the glass table and the floor in front of them, four at a
// time between reloads, with two resets: shards used to end up below the floor (a shard
// turned about the pane's middle, its centre of mass outside itself) and behind the walls
// (pressed into the seam where a wall stood on the floor).
TEST(BrokenThingsStayInside, RepeatedRocketsAtTheGlass) {
  std::string script = R"([{"at": 0.3, "do": "select_weapon", "name": "Rocket"})";
  const char* targets[] = {"[-1.7, 0.8, 2.4]", "[-0.9, 0.45, -0.55]", "[-1.5, 0.3, 2.5]",
                           "[-0.9, 0.2, -0.3]"};
  double t = 0.5;
  for (int i = 1; t < 40; ++i) {
    script += R"(, {"at": )" + std::to_string(t) + R"(, "do": "tap", "world": )" +
              targets[(i - 1) % 4] + "}";
    t += 0.7;
    if (i % 4 == 0) t += 2.2;  // the reload
    if (i % 12 == 0) {
      script += R"(, {"at": )" + std::to_string(t) + R"(, "do": "reset"})";
      t += 0.5;
    }
  }
  script += R"(, {"at": )" + std::to_string(t + 3) + R"(, "do": "quit"}])";
  int explosions = 0, fractures = 0, resets = 0;
  for (const nlohmann::json& e : RunScript(script)) {
    explosions += e["event"] == "explosion";
    fractures += e["event"] == "glass_fractured";
    resets += e["event"] == "room_reset";
    EXPECT_NE(e["event"], "room_boundary_left") << e.dump();
  }
  EXPECT_GE(explosions, 30);
  EXPECT_GE(fractures, 60);
  EXPECT_EQ(resets, 2);
}

}  // namespace
