// Scripts: parsed and checked with every kind of step the game adds.
#include <string_view>

#include "app/registration.h"
#include "app/script.h"
#include "engine/core/log.h"
#include "engine/testing/test_world.h"
#include "fuzz/fuzz_target.h"

// The static's initialiser silences the log once per run, while the world and runner are made anew
// for each input, so no script is loaded into a used runner.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetLevel(engine::Log::Level::Off);
    return true;
  }();
  (void)quiet;
  engine::testing::TestWorld world;
  Brakkon::app::ScriptRunner runner(world.GetEngine(), [] { return engine::Vec2{1280, 720}; });
  // The steps are added before Load, which checks the script against them.
  Brakkon::app::AddScriptSteps(runner);
  runner.SetTimeLimit(60);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)runner.Load(text, "fuzz.json");
  return 0;
}
