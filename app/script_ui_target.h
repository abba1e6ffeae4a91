#pragma once
// Scripts aim at interface elements by name: {"do": "tap", "ui": "Play"} taps the centre of
// the active interface element whose object is named "Play", through the real input path.
// Also the drag step for sliders ({"do": "drag", "ui": "GravitySlider", "value": 0}) and the
// screenshot step ({"do": "screenshot", "file": "menu.png"}, windowed runs).

#include <optional>
#include <string_view>

#include "engine/math/vec.h"

namespace Brakkon::app {

class ScriptRunner;

/// Screen pixels of the centre of the active, laid-out interface element named `name`.
std::optional<engine::Vec2> UiElementCentre(std::string_view name);
/// Adds the drag and screenshot steps.
void AddUiScriptSteps(ScriptRunner& runner);

}  // namespace Brakkon::app
