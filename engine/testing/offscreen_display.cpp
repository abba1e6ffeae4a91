/*
 * Opens a hidden window and then a GL backend, and installs the renderer only when both exist; on
 * failure the result tests false.
 */
#include "engine/testing/offscreen_display.h"

#include <cstdlib>

#include "engine/render/render_backend.h"

namespace engine::testing {

OffscreenDisplay OpenOffscreenDisplay(Engine& engine, int width, int height) {
  // A driver already set in the environment wins. SDL reads the variable when its video starts, so
  // this precedes the window.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  OffscreenDisplay display;
  WindowOptions options;
  options.width = width;
  options.height = height;
  options.hidden = true;
  options.vsync = false;
  display.window = Window::Create(options, display.error);
  if (!display.window) return display;
  auto backend = CreateGlBackend(display.error);
  if (!backend) {
    display.window.reset();
    return display;
  }
  display.renderer = RenderSystem::Install(engine, std::move(backend));
  return display;
}

}  // namespace engine::testing
