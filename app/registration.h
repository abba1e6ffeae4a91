#pragma once
// Every component type the content files may name, and the runtime's systems.

#include "app/options.h"

namespace engine {
class Engine;
}

namespace brakkon::app {

void RegisterComponentTypes();
void AddSystems(engine::Engine& engine, const Options& options);

}  // namespace brakkon::app
