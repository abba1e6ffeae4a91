// The build room as a player uses it, through the shipped program: five objects placed from
// two categories, a rocket fired at them, and the layout back after a reset, after leaving
// to another room and coming back, and after a restart of the program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/room_script_json.h"
#include "tests/support/test_files.h"

namespace {

// The room scene on `script` with the data folder `data`, warnings refused too.
std::vector<nlohmann::json> RunScript(const std::string& script, const std::string& data) {
  return Brakkon::test::RunRoomScriptJson(script, data, /*warningsAllowed=*/false);
}

std::vector<nlohmann::json> All(const std::vector<nlohmann::json>& events,
                                const std::string& name) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& e : events)
    if (e["event"] == name) found.push_back(e);
  return found;
}

TEST(BuildRoomProgramTest, APlacedRoomSurvivesRocketsResetsRoomChangesAndARestart) {
  const std::string data = Brakkon::test::FreshDataFolder();
  const std::vector<nlohmann::json> first = RunScript(R"([
      {"at": 0.3, "do": "tap", "ui": "Rooms"},
      {"at": 1.0, "do": "tap", "ui": "Build Room"},
      {"at": 1.6, "do": "tap", "ui": "WoodCrate"},
      {"at": 1.8, "do": "tap", "world": [1.2, 0, 1.5]},
      {"at": 2.0, "do": "tap", "world": [1.2, 0.79, 1.6]},
      {"at": 2.2, "do": "tap", "ui": "Table"},
      {"at": 2.4, "do": "tap", "world": [-0.2, 0, 2.5]},
      {"at": 2.6, "do": "tap", "ui": "CategoryRight"},
      {"at": 2.7, "do": "tap", "ui": "CategoryRight"},
      {"at": 2.8, "do": "tap", "ui": "CategoryRight"},
      {"at": 2.9, "do": "tap", "ui": "CategoryRight"},
      {"at": 3.1, "do": "tap", "ui": "ExplosiveBarrel"},
      {"at": 3.3, "do": "tap", "world": [2.4, 0, 2.2]},
      {"at": 3.5, "do": "tap", "world": [2.9, 0, 1.6]},
      {"at": 4.0, "do": "tap", "ui": "BuildMode"},
      {"at": 4.5, "do": "tap", "ui": "Explosives"},
      {"at": 4.7, "do": "tap", "ui": "Rocket"},
      {"at": 4.9, "do": "tap", "ui": "Explosives"},
      {"at": 5.2, "do": "tap", "world": [2.4, 0.5, 2.2]},
      {"at": 8.0, "do": "tap", "ui": "Reset"},
      {"at": 8.5, "do": "tap", "ui": "Rooms"},
      {"at": 9.2, "do": "tap", "ui": "Default"},
      {"at": 9.8, "do": "tap", "ui": "Rooms"},
      {"at": 10.5, "do": "tap", "ui": "Build Room"},
      {"at": 11.5, "do": "quit"}
    ])",
                                                      data);
  const auto placed = All(first, "object_placed");
  ASSERT_EQ(placed.size(), 5u);
  const char* names[] = {"WoodCrate", "WoodCrate", "Table", "ExplosiveBarrel", "ExplosiveBarrel"};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(placed[i]["template"], names[i]);
  // The second crate stands on the first.
  EXPECT_GT(placed[1]["position"][1].get<double>(), placed[0]["position"][1].get<double>() + 0.2);
  const auto saved = All(first, "build_room_saved");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.back()["count"], 5);

  // Build mode off; the rocket flies and its blast reaches the barrels.
  const auto modes = All(first, "build_mode");
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0]["on"], false);
  // Taps on the room placed objects instead of firing the selected pistol.
  for (const nlohmann::json& fired : All(first, "weapon_fired"))
    EXPECT_GT(fired["frame"].get<long>(), modes[0]["frame"].get<long>()) << fired.dump();
  EXPECT_EQ(All(first, "weapon_fired").size(), 1u);
  EXPECT_FALSE(All(first, "explosion").empty());
  int barrels = 0;
  for (const nlohmann::json& broken : All(first, "breakable_broken"))
    barrels += broken["name"] == "Explosive Barrel";
  EXPECT_EQ(barrels, 2);

  // Entering, the toggle, the reset, and coming back each put back all five.
  const auto loaded = All(first, "build_room_loaded");
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(loaded[0]["count"], 0);
  for (size_t i = 1; i < loaded.size(); ++i)
    EXPECT_EQ(loaded[i]["count"], 5) << i;

  // A restart: the saved layout comes back on entering.
  const std::vector<nlohmann::json> second = RunScript(R"([
      {"at": 0.3, "do": "tap", "ui": "Rooms"},
      {"at": 1.0, "do": "tap", "ui": "Build Room"},
      {"at": 2.0, "do": "quit"}
    ])",
                                                       data);
  const auto again = All(second, "build_room_loaded");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["count"], 5);
  EXPECT_TRUE(All(second, "object_placed").empty());
}

// Every template of the palette stands on the bare floor where it is tapped; the clear button
// empties the room after each.
TEST(BuildRoomProgramTest, EveryPaletteTemplateCanBePlacedAndCleared) {
  std::ifstream in(std::string(BRAKKON_SOURCE_ASSETS) + "/UI/BuildPalette.json");
  std::stringstream palette;
  palette << in.rdbuf();
  const std::string text = palette.str();
  const std::regex entry("\"template\": \"[^\"]*/([^\"/]+)\", \"category\": \"(\\w+)\"");
  const std::vector<std::string> categories = {"Furniture", "Computers",  "Ceramics",
                                               "Glass",     "Explosives", "Dummies"};
  nlohmann::json steps = nlohmann::json::array();
  steps.push_back({{"at", 0.3}, {"do", "tap"}, {"ui", "Rooms"}});
  steps.push_back({{"at", 1.0}, {"do", "tap"}, {"ui", "Build Room"}});
  double t = 1.5;
  size_t shown = 0;
  std::vector<std::string> names;
  auto tap = [&](nlohmann::json step, double after) {
    step["at"] = t;
    step["do"] = "tap";
    steps.push_back(step);
    t += after;
  };
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
       it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    const size_t category = static_cast<size_t>(
        std::find(categories.begin(), categories.end(), (*it)[2].str()) - categories.begin());
    ASSERT_LT(category, categories.size()) << name;
    for (; shown < category; ++shown)
      tap({{"ui", "CategoryRight"}}, 0.15);
    names.push_back(name);
    tap({{"ui", name}}, 0.15);
    tap({{"world", {1.0, 0, 2.0}}}, 0.15);
    tap({{"ui", name}}, 0.15);
    tap({{"ui", "ClearBuildRoom"}}, 0.3);
  }
  ASSERT_GT(names.size(), 30u);
  steps.push_back({{"at", t + 0.5}, {"do", "quit"}});
  const auto events = RunScript(steps.dump(), Brakkon::test::FreshDataFolder());
  const auto placed = All(events, "object_placed");
  ASSERT_EQ(placed.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(placed[i]["template"], names[i]);
    EXPECT_NEAR(placed[i]["position"][0].get<double>(), 1.0, 0.5) << names[i];
    EXPECT_NEAR(placed[i]["position"][2].get<double>(), 2.0, 0.5) << names[i];
  }
  // Each clear re-spawns an empty room.
  for (const nlohmann::json& loaded : All(events, "build_room_loaded"))
    EXPECT_EQ(loaded["count"], 0);
}

}  // namespace
