#pragma once
// The window's place in the frame loop. At the end of each frame (after all drawing) it
// writes a requested screenshot, shows the frame, waits out the target frame rate and
// queues the window's events for the next frame's input. Closing the window asks the
// engine to quit.

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/window/frame_limiter.h"
#include "engine/window/window.h"

namespace engine {

class WindowSystem final : public EngineSystem {
 public:
  WindowSystem(Engine& engine, std::unique_ptr<Window> window, int targetFrameRate);
  static WindowSystem* Install(Engine& engine, std::unique_ptr<Window> window,
                               int targetFrameRate = 60);

  Window& GetWindow() { return *_window; }
  FrameLimiter& Limiter() { return _limiter; }

  /// Writes what the window shows at the end of the current frame to `path` (PNG).
  void RequestScreenshot(std::string path) { _screenshotPath = std::move(path); }
  /// Result of the last screenshot: empty when it worked (or none was taken).
  const std::string& ScreenshotError() const { return _screenshotError; }
  int ScreenshotsWritten() const { return _screenshots; }

  void OnEndFrame() override;

 private:
  Engine& _engine;
  std::unique_ptr<Window> _window;
  FrameLimiter _limiter;
  std::string _screenshotPath;
  std::string _screenshotError;
  int _screenshots = 0;
};

struct DisplayOptions {
  /// No window and no GL: the null renderer draws nothing, at headlessWidth x headlessHeight.
  bool headless = false;
  int headlessWidth = 1280;
  int headlessHeight = 720;
  WindowOptions window;
  int targetFrameRate = 60;
};

/// Adds the render system to `engine`, with a window and the OpenGL renderer unless
/// headless. False with a message in `error` when the window or the renderer cannot start;
/// the engine is left without a render system then.
bool InstallDisplay(Engine& engine, const DisplayOptions& options, std::string& error);

}  // namespace engine
