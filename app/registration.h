#pragma once
// Every component type the content files may name, and the runtime's systems.

#include "app/options.h"

namespace engine {
class Engine;
}

#include "engine/math/vec.h"

namespace brakkon::app {

class ScriptRunner;

void RegisterComponentTypes();
void AddSystems(engine::Engine& engine, const Options& options);
/// The script steps the game adds to the built-in ones.
void AddScriptSteps(ScriptRunner& runner);
/// The size of the picture in pixels (the window's, or the headless size).
engine::Vec2 ScreenSize();

}  // namespace brakkon::app
