/*
 * Opens windows through SDL and installs the display both windowed and headless, then checks the
 * sizes, errors and screenshots they report. Creating a window also sets the global Screen size.
 * InstallDisplay adds the render system and, in a windowed run, the window system that takes
 * screenshot requests.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/window/window.h"
#include "engine/window/window_system.h"
#include "tests/support/drawing_test_sanitizer_options.h"

namespace engine {
namespace {

TEST(WindowTest, OpensOffscreenAndReportsItsSize) {
  // SDL reads this variable when its video part starts, so it must be set before Create. A driver
  // already chosen in the environment is kept.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowOptions options;
  options.width = 320;
  options.height = 200;
  std::string error;
  auto window = Window::Create(options, error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Width(), 320);
  EXPECT_EQ(Screen::Width(), 320);
  EXPECT_EQ(Screen::Height(), 200);
  Input input;
  EXPECT_TRUE(window->PumpEvents(input));
  window->SwapBuffers();
}

TEST(WindowTest, RefusesABadSize) {
  WindowOptions options;
  options.width = 0;
  std::string error;
  // Failure is a null pointer, with the reason in error.
  EXPECT_EQ(Window::Create(options, error), nullptr);
  EXPECT_NE(error.find("size"), std::string::npos);
}

TEST(DisplayTest, HeadlessNeedsNoWindowAndCannotScreenshot) {
  Engine engine;
  DisplayOptions options;
  options.headless = true;
  options.headlessWidth = 1024;
  options.headlessHeight = 768;
  std::string error;
  ASSERT_TRUE(InstallDisplay(engine, options, error)) << error;
  EXPECT_EQ(Screen::Width(), 1024);
  ASSERT_NE(engine.GetSystem<RenderSystem>(), nullptr);
  EXPECT_TRUE(engine.GetSystem<RenderSystem>()->Headless());
  EXPECT_EQ(engine.GetSystem<WindowSystem>(), nullptr);
  // A frame must also run when there is no window system to pump events or swap buffers.
  engine.Frame(1.0 / 60);
}

TEST(DisplayTest, WindowedRunWritesTheScreenshotAtTheEndOfTheFrame) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Engine engine;
  DisplayOptions options;
  options.window.width = 200;
  options.window.height = 100;
  options.targetFrameRate = 0;
  std::string error;
  ASSERT_TRUE(InstallDisplay(engine, options, error)) << error;
  WindowSystem* ws = engine.GetSystem<WindowSystem>();
  ASSERT_NE(ws, nullptr);
  engine.Frame(1.0 / 60);
  const std::string path = ::testing::TempDir() + "brakkon_window_shot.png";
  // Removes the file of an earlier run, so finding it afterwards proves that this run wrote it.
  std::remove(path.c_str());
  // The request is carried out by the next Frame, so the results are checked only after that call.
  ws->RequestScreenshot(path);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(ws->ScreenshotError(), "");
  EXPECT_EQ(ws->ScreenshotsWritten(), 1);
  EXPECT_TRUE(std::ifstream(path).good());
  // A path that cannot be written is reported, not fatal.
  ws->RequestScreenshot("/nonexistent-dir/shot.png");
  engine.Frame(1.0 / 60);
  EXPECT_NE(ws->ScreenshotError().find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace engine
