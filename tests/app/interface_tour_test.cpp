// The whole interface played through once, as a player would, in a window under a virtual X
// display: main menu, play, the fade, the room with its HUD, a weapon of every group, slow
// motion on and off, gravity to zero and upside down and back on the reset, the room window
// changing the room, the settings window stepping the graphics level and changing the
// language, and back to the main menu. Its event log tells the story; its screenshots must
// show a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include "tests/support/sanitizer_options.h"
#include "tests/support/test_files.h"

namespace {

using Brakkon::test::TestFile;

bool HasCommand(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Distinct colours among a grid of samples: a blank or black picture has one or two.
int Variety(const std::string& path) {
  int width = 0, height = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (!data) return 0;
  std::vector<int> seen;
  for (int y = 0; y < height; y += height / 24)
    for (int x = 0; x < width; x += width / 32) {
      const unsigned char* p = data + (static_cast<size_t>(y) * width + x) * 3;
      const int colour = (p[0] / 16) << 8 | (p[1] / 16) << 4 | (p[2] / 16);
      if (std::find(seen.begin(), seen.end(), colour) == seen.end()) seen.push_back(colour);
    }
  stbi_image_free(data);
  return static_cast<int>(seen.size());
}

size_t Find(const std::vector<nlohmann::json>& events, const std::string& name,
            const std::string& field = "", const nlohmann::json& value = {}, size_t from = 0) {
  for (size_t i = from; i < events.size(); ++i) {
    if (events[i]["event"] != name) continue;
    if (field.empty()) return i;
    const nlohmann::json& got = events[i][field];
    // Numbers are written from 32-bit floats.
    if (value.is_number()
            ? got.is_number() && std::abs(got.get<double>() - value.get<double>()) < 1e-3
            : got == value)
      return i;
  }
  return events.size();
}

TEST(InterfaceTour, PlaysTheInterfaceThroughFromTheMainMenuAndBack) {
  if (!HasCommand("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string out = TestFile("");
  std::string script = ReadAll(TOUR_SCRIPT);
  for (size_t at; (at = script.find("{out}")) != std::string::npos;)
    script.replace(at, 5, out);
  const std::string scriptFile = TestFile("tour.json"), log = TestFile("events.jsonl");
  std::ofstream(scriptFile) << script;
  const std::string command =
      std::string("xvfb-run -a -s '-screen 0 1280x720x24' env SDL_VIDEODRIVER=x11 ") +
      "ALSOFT_DRIVERS=null ASAN_OPTIONS=" + Brakkon::test::kDrawingSanitizerOptions + " " +
      BRAKKON_PROGRAM + " --width 1280 --height 720 --seed 1 --language English --data-dir " +
      Brakkon::test::FreshDataFolder() + " --script " + scriptFile + " --log-events " + log +
      " > " + TestFile("output.txt") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(TestFile("output.txt"));
  const std::string output = ReadAll(TestFile("output.txt"));
  EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
  std::vector<nlohmann::json> events;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    events.push_back(nlohmann::json::parse(line));

  // Play, the fade, the room.
  const size_t room = Find(events, "scene_loaded", "name", "Brakkon");
  ASSERT_LT(room, events.size());
  EXPECT_LT(Find(events, "ui_pressed", "name", "Play"), room);
  // A weapon of every group that has one (the Controllables group waits for the drone).
  for (const char* weapon : {"Rocket", "Pistol", "Earthquake", "Rock"})
    EXPECT_LT(Find(events, "weapon_selected", "weapon", weapon, room), events.size()) << weapon;
  // Slow motion on, then off.
  const size_t slow = Find(events, "time_scale", "value", 0.2, room);
  ASSERT_LT(slow, events.size());
  EXPECT_LT(Find(events, "time_scale", "value", 1, slow), events.size());
  // Gravity to zero, upside down, and back on the reset.
  const size_t zero = Find(events, "gravity", "value", 0, room);
  ASSERT_LT(zero, events.size());
  const size_t upside = Find(events, "gravity", "value", 9.81, zero);
  ASSERT_LT(upside, events.size());
  const size_t reset = Find(events, "room_reset", "", {}, upside);
  ASSERT_LT(reset, events.size());
  EXPECT_LT(Find(events, "gravity", "value", -9.81, reset), events.size());
  // The room window changes the room.
  EXPECT_LT(Find(events, "room_reset", "room", "Rooms/Bar", reset), events.size());
  // The settings window: graphics level and language.
  EXPECT_LT(Find(events, "graphics_level", "", {}, reset), events.size());
  const size_t japanese = Find(events, "language_changed", "name", "Japanese", reset);
  EXPECT_LT(japanese, events.size());
  // Back to the main menu, still in the language chosen.
  const size_t menu = Find(events, "scene_loaded", "name", "Menu", room);
  EXPECT_LT(menu, events.size());
  EXPECT_EQ(Find(events, "language_changed", "name", "English", japanese), events.size());

  for (const char* picture :
       {"menu", "hud_group", "gravity", "rooms", "settings", "settings_japanese", "menu_end"}) {
    const std::string path = out + picture + ".png";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_GT(Variety(path), 4) << path << " looks blank";
  }
}

}  // namespace
