#include "app/registration.h"

#include "engine/core/engine.h"

namespace brakkon::app {

void RegisterComponentTypes() { engine::ComponentTypes::Register<engine::Transform>(); }

void AddSystems(engine::Engine& /*engine*/, const Options& /*options*/) {}

}  // namespace brakkon::app
