#include "app/registration.h"

#include "app/script.h"
#include "engine/core/engine.h"

namespace brakkon::app {

void RegisterComponentTypes() {
  engine::ComponentTypes::Register<engine::Transform>();
}

void AddSystems(engine::Engine& /*engine*/, const Options& /*options*/) {}

void AddScriptSteps(ScriptRunner& /*runner*/) {}

engine::Vec2 ScreenSize() {
  return {1280, 720};
}

}  // namespace brakkon::app
