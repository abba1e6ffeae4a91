// Content files: a template built from arbitrary bytes, with every game component type
// known, then thrown away.
#include <string_view>

#include "app/registration.h"
#include "engine/content/content_loader.h"
#include "engine/core/log.h"
#include "engine/testing/test_world.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    engine::Log::SetLevel(engine::Log::Level::Off);
    Brakkon::app::RegisterComponentTypes();
    return true;
  }();
  (void)registered;
  engine::testing::TestWorld world;
  world.UseAssets();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::Loaded<engine::SceneObject*> t =
      engine::LoadTemplateFromText(world.GetEngine(), nullptr, text, "fuzz.json", "fuzz");
  if (t) world->DestroyImmediate(t.value);
  return 0;
}
