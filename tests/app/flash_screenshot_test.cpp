// The room light's flash under a virtual X display: the frame a rocket explodes in and the
// frame of a pistol shot are brighter than a quiet frame, but the room stays readable (few
// near-white pixels), and a quiet frame keeps its look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <stb/stb_image.h>
#include "tests/support/test_files.h"

namespace {

struct Brightness {
  double nearWhite = -1;  // share of pixels whose every channel is 230 or more
  double mean = -1;       // mean channel value, 0..255
};

Brightness Measure(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (!data) return {};
  long white = 0;
  double sum = 0;
  const long pixels = static_cast<long>(w) * h;
  for (long i = 0; i < pixels; ++i) {
    const unsigned char* p = data + i * 3;
    white += p[0] >= 230 && p[1] >= 230 && p[2] >= 230;
    sum += p[0] + p[1] + p[2];
  }
  stbi_image_free(data);
  return {static_cast<double>(white) / pixels, sum / (3.0 * pixels)};
}

bool HasCommand(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the room in a window at a fixed frame time on `steps` and measures frame `frame`.
Brightness Shoot(const std::string& name, const std::string& steps, int frame) {
  const std::string stem = Brakkon::test::TestFile("flash_" + name);
  const std::string script = stem + ".json", picture = stem + ".png";
  std::ofstream(script) << steps;
  std::filesystem::remove(picture);
  // A fresh data folder each run: the graphics level a first start picks must be the same
  // for every picture, and tests must not touch the player's own settings.
  const std::string data = stem + "_data";
  std::filesystem::remove_all(data);
  const std::string command =
      std::string("xvfb-run -a -s '-screen 0 1280x720x24' env ") +
      "SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0 " + BRAKKON_PROGRAM +
      " --scene Brakkon --seed 1 --frame-time 0.0166667 --data-dir " + data + " --script " +
      script + " --frames " + std::to_string(frame) + " --screenshot " + picture +
      " > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return Measure(picture);
}

TEST(FlashScreenshot, ARocketsBlastAndAPistolShotBrightenTheRoomWithoutWhitingItOut) {
  if (!HasCommand("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  // The rocket explodes in frame 58 and the pistol fires in frame 37 (the event log of the
  // same scripts, headless, shows it).
  const Brightness quiet = Shoot("quiet", "[]", 30);
  const Brightness rocket = Shoot("rocket", R"([
      {"at": 0.5, "do": "select_weapon", "name": "Rocket"},
      {"at": 0.6, "do": "tap", "world": [0.5, 1.0, 3.0]}])",
                                  58);
  const Brightness pistol = Shoot("pistol", R"([
      {"at": 0.6, "do": "tap", "world": [0.0, 2.0, 4.99]}])",
                                  37);
  ASSERT_GE(quiet.mean, 0);
  ASSERT_GE(rocket.mean, 0);
  ASSERT_GE(pistol.mean, 0);
  EXPECT_LT(quiet.nearWhite, 0.05);
  EXPECT_LT(rocket.nearWhite, 0.20);
  EXPECT_LT(pistol.nearWhite, 0.20);
  EXPECT_GT(rocket.mean, quiet.mean + 5) << "the blast lights the room up";
  EXPECT_GT(pistol.mean, quiet.mean + 2) << "the muzzle flash lights the room up";
}

}  // namespace
