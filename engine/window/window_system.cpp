/*
 * Ties the window to the engine's frame loop and picks the renderer at start-up. InstallDisplay
 * adds either a null renderer alone or a GL renderer followed by the window system, whose
 * end-of-frame step swaps, waits and pumps events in that order.
 */
#include "engine/window/window_system.h"

#include "engine/core/log.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/screenshot.h"

namespace engine {

WindowSystem::WindowSystem(Engine& engine, std::unique_ptr<Window> window, int targetFrameRate)
    : _engine(engine), _window(std::move(window)), _limiter(targetFrameRate) {
  Screen::SetTargetFrameRate(targetFrameRate);
}

WindowSystem* WindowSystem::Install(Engine& engine, std::unique_ptr<Window> window,
                                    int targetFrameRate) {
  return engine.AddSystem(
      std::make_unique<WindowSystem>(engine, std::move(window), targetFrameRate));
}

void WindowSystem::OnEndFrame() {
  // Done before the swap, after which the back buffer's contents are no longer defined. The path
  // is cleared even on failure, so one request gives one attempt.
  if (!_screenshotPath.empty()) {
    _screenshotError.clear();
    RenderSystem* renderer = _engine.GetSystem<RenderSystem>();
    if (!renderer) {
      _screenshotError = "screenshot: no renderer";
    } else if (renderer->Screenshot(_screenshotPath, _screenshotError)) {
      ++_screenshots;
      Log::Info("Screenshot written to " + _screenshotPath);
    }
    if (!_screenshotError.empty()) Log::Error(_screenshotError);
    _screenshotPath.clear();
  }
  _window->SwapBuffers();
  // Screen holds the wanted rate. SetTarget is called only when the two differ, because each call
  // restarts the schedule.
  if (_limiter.Target() != Screen::TargetFrameRate()) _limiter.SetTarget(Screen::TargetFrameRate());
  _limiter.Wait();
  if (!_window->PumpEvents(_engine.GetInput())) _engine.RequestQuit();
}

bool InstallDisplay(Engine& engine, const DisplayOptions& options, std::string& error) {
  if (options.headless) {
    Screen::SetSize(options.headlessWidth, options.headlessHeight);
    RenderSystem::Install(engine, nullptr);
    return true;
  }
  std::unique_ptr<Window> window = Window::Create(options.window, error);
  if (!window) return false;
  // The window comes first because GL calls need the context it makes current.
  std::unique_ptr<RenderBackend> backend = CreateGlBackend(error);
  if (!backend) return false;
  // Systems run in the order they were added: drawing before the window shows the frame.
  RenderSystem::Install(engine, std::move(backend));
  WindowSystem::Install(engine, std::move(window), options.targetFrameRate);
  return true;
}

}  // namespace engine
