#pragma once
// A hidden window with the OpenGL renderer, for tests and tools that draw real pictures
// without a display (SDL's off-screen driver on Mesa's software renderer, unless
// SDL_VIDEODRIVER says otherwise).

#include <memory>
#include <string>

#include "engine/render/render_system.h"
#include "engine/window/window.h"

namespace engine::testing {

struct OffscreenDisplay {
  std::unique_ptr<Window> window;
  RenderSystem* renderer = nullptr;
  /// Why the display could not be opened.
  std::string error;
  explicit operator bool() const { return window && renderer; }
};

/// Opens a width x height window and installs the GL renderer on `engine`.
OffscreenDisplay OpenOffscreenDisplay(Engine& engine, int width, int height);

}  // namespace engine::testing
