// Starts the real program in a window under a virtual X display, opens the toolkit
// showcase and checks the screenshot it writes: not blank, the controls where they belong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <stb/stb_image.h>
#include "tests/support/sanitizer_options.h"
#include "tests/support/test_files.h"

namespace {

struct Pixel {
  int r, g, b;
};

class Picture {
 public:
  explicit Picture(const std::string& path) {
    _data = stbi_load(path.c_str(), &_width, &_height, &_channels, 3);
  }
  ~Picture() { stbi_image_free(_data); }
  bool Loaded() const { return _data != nullptr; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  /// x, y from the top-left corner.
  Pixel At(int x, int y) const {
    const unsigned char* p = _data + (static_cast<size_t>(y) * _width + x) * 3;
    return {p[0], p[1], p[2]};
  }

 private:
  unsigned char* _data = nullptr;
  int _width = 0, _height = 0, _channels = 0;
};

bool HasCommand(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ShowcaseScreenshot, ShowsTheControlsAndTheTexts) {
  if (!HasCommand("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string path = Brakkon::test::TestFile("showcase.png");
  std::filesystem::remove(path);
  const std::string command = std::string("xvfb-run -a -s '-screen 0 1280x720x24' env ") +
                              "SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null ASAN_OPTIONS=" +
                              std::string(Brakkon::test::kDrawingSanitizerOptions) + " " +
                              BRAKKON_PROGRAM + " --data-dir " + Brakkon::test::FreshDataFolder() +
                              " --scene showcase --frames 5 --screenshot " + path +
                              " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Picture picture(path);
  ASSERT_TRUE(picture.Loaded());
  ASSERT_EQ(picture.Width(), 1280);
  ASSERT_EQ(picture.Height(), 720);

  // The "Play a sound" button is orange.
  const Pixel button = picture.At(300, 150);
  EXPECT_GT(button.r, 200);
  EXPECT_GT(button.g, 110);
  EXPECT_LT(button.b, 100);
  // The panel behind it is near white, the backdrop a warm light grey.
  const Pixel panel = picture.At(440, 520);
  EXPECT_GT(panel.r + panel.g + panel.b, 700);
  const Pixel backdrop = picture.At(20, 700);
  EXPECT_GT(backdrop.r, backdrop.b);
  // Every language line leaves dark ink in its row.
  for (int row = 0; row < 10; ++row) {
    int dark = 0;
    const int y0 = 30 + row * 62;
    for (int y = y0 + 10; y < y0 + 50; ++y)
      for (int x = 500; x < 1270; ++x) {
        const Pixel p = picture.At(x, y);
        if (p.r + p.g + p.b < 200) ++dark;
      }
    EXPECT_GT(dark, 300) << "row " << row;
  }
}

}  // namespace
