// Language tables (assets/Localisation): a table read from arbitrary bytes, then thrown away.
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "fuzz/fuzz_target.h"
#include "services/localisation_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetLevel(engine::Log::Level::Off);
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto table = Quillmoor::LocalisationController::ParseTable(text, "Localisation/fuzz");
  (void)table;
  return 0;
}
