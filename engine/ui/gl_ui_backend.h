#pragma once
// Draws the interface's lists with OpenGL 3.3 over whatever the window already shows (the 3D
// picture). Install the UiSystem after the RenderSystem so it draws second.

#include <memory>
#include <string>

#include "engine/ui/ui_draw_list.h"

namespace engine {

/// Needs a current OpenGL 3.3 core context (see Window). Returns null and sets `error` when the
/// context is missing or the shader does not compile.
std::unique_ptr<UiDrawBackend> CreateGlUiBackend(std::string& error);

}  // namespace engine
