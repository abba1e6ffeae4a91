// The furnished room left alone, through the shipped program: round props lying on their
// sides stay where they were put, and nothing falls off the table or the shelves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

std::string TestFile(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + "/" + info->test_suite_name() + "_" + info->name() + "_" + name;
}

struct Place {
  double x = 0, y = 0, z = 0;
};

// Where each loose body is at each "log_bodies" step of `script`, by its hierarchy path.
std::vector<std::map<std::string, Place>> BodiesOver(const std::string& script) {
  const std::string scriptFile = TestFile("script.json");
  const std::string events = TestFile("events.jsonl");
  std::ofstream(scriptFile) << script;
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " --headless --seed 1 --scene Brakkon --script " +
                              scriptFile + " --log-events " + events + " > " +
                              TestFile("output.txt") + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  std::vector<std::map<std::string, Place>> moments;
  int frame = -1;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json e = nlohmann::json::parse(line);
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
// seconds (metres by the end of a minute). From 3 s (props set down settle first) to 60 s:
// nothing drops and nothing travels more than a few centimetres.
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
      EXPECT_LT(Distance(was->second, place), 0.08) << name;
      EXPECT_GT(place.y, was->second.y - 0.02) << name << " fell";
    }
  }
}

}  // namespace
