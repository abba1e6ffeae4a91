// Sound recipes: parsed and checked.
#include <string>
#include <string_view>

#include "engine/audio/sound_recipe.h"
#include "fuzz/fuzz_target.h"

// Each input gets a fresh error string; the recipe and the message are both dropped, as only
// getting through the parse matters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  (void)engine::ParseSoundRecipe(text, "fuzz.json", error);
  return 0;
}
