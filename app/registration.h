#pragma once
// Every component type the content files may name, and the runtime's systems.

#include "app/options.h"

namespace engine {
class Engine;
}

#include <filesystem>
#include <string>

#include "engine/math/vec.h"

namespace Brakkon::app {

class ScriptRunner;

void RegisterComponentTypes();
/// Returns "" or why the program cannot start.
std::string AddSystems(engine::Engine& engine, const Options& options,
                       const std::filesystem::path& assetsRoot);
/// The script steps the game adds to the built-in ones.
void AddScriptSteps(ScriptRunner& runner);
/// The size of the picture in pixels (the window's, or the headless size).
engine::Vec2 ScreenSize();

}  // namespace Brakkon::app
