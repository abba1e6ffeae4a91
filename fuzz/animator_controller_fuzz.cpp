// Animator controllers: parsed and checked.
#include <string_view>

#include "engine/animation/animator_controller.h"
#include "fuzz/fuzz_target.h"

// The bytes are viewed in place and need not end in a zero, so their length travels with them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)engine::ParseAnimatorController(text, "fuzz.json");
  return 0;
}
