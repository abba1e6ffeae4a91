#include "app/registration.h"

#include "app/script.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/service_types.h"

namespace brakkon::app {

void RegisterComponentTypes() {
  engine::ComponentTypes::Register<engine::Transform>();
}

std::string AddSystems(engine::Engine& engine, const Options& options,
                       const std::filesystem::path& assetsRoot) {
  engine::AudioDeviceOptions audio;
  audio.backend =
      options.headless ? engine::AudioBackendKind::Null : engine::AudioBackendKind::Auto;
  std::string error;
  std::vector<std::string> warnings;
  auto sound =
      engine::AudioSystem::Create(audio, (assetsRoot / "Audio").string(), error, &warnings);
  if (!sound) return "sound: " + error;
  for (const std::string& w : warnings)
    engine::Log::Warning(w);
  engine.AddSystem(std::move(sound));
  return {};
}

void AddScriptSteps(ScriptRunner& /*runner*/) {}

engine::Vec2 ScreenSize() {
  return {1280, 720};
}

}  // namespace brakkon::app
