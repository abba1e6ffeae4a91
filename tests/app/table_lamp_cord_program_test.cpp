// The table lamp's cord through the shipped program: two rockets at the cabinet under the
// lamp blow the cabinet and the lamp away, and the cord then hangs from its plug down to the
// floor, in the room and in one piece.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/room_script_run.h"

namespace Brakkon::test {
namespace {

constexpr const char* kCord = "Breakables/Table Lamp/Cord/Segment ";
// The plug in the socket low on the back wall, beside the cabinet.
constexpr double kPlug[3] = {1.9, 0.35, 4.97};

TEST(TableLampCord, HangsFromItsPlugOnceTheCabinetIsBlasted) {
  const std::vector<Event> events = RunRoom(R"([
    {"at": 0.3, "do": "select_weapon", "name": "Rocket"},
    {"at": 1.0, "do": "tap", "world": [2.7, 0.5, 4.45]},
    {"at": 1.9, "do": "tap", "world": [2.6, 0.3, 4.5]},
    {"at": 7, "do": "log_bodies"},
    {"at": 7.1, "do": "quit"}])");
  EXPECT_GE(All(events, "explosion").size(), 2u);
  bool cabinetBroken = false;
  std::map<int, nlohmann::json> links;
  for (const Event& e : events) {
    const nlohmann::json j = nlohmann::json::parse(e.line);
    if (e.event == "breakable_broken" && j["name"] == "Cabinet") cabinetBroken = true;
    if (e.event == "room_boundary_left") {
      EXPECT_EQ(e.line.find("Cord"), std::string::npos) << e.line;
    }
    if (e.event != "body") continue;
    const std::string name = j["name"];
    const size_t at = name.find(kCord);
    if (at != std::string::npos) links[std::stoi(name.substr(at + std::string(kCord).size()))] = j;
  }
  EXPECT_TRUE(cabinetBroken);
  ASSERT_EQ(links.size(), 12u);
  double lowest = 1e9;
  for (const auto& [index, link] : links) {
    const double y = link["position"][1];
    lowest = std::min(lowest, y);
    EXPECT_GT(y, -0.02) << "link " << index << " is above the floor";
  }
  EXPECT_LT(lowest, kPlug[1] - 0.2) << "it hangs below its plug";
  const auto& last = links.rbegin()->second["position"];
  const double off = std::hypot(double(last[0]) - kPlug[0], double(last[1]) - kPlug[1],
                                double(last[2]) - kPlug[2]);
  EXPECT_LT(off, 0.1) << "still in the socket";
}

}  // namespace
}  // namespace Brakkon::test
