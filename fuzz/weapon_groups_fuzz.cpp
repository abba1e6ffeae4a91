// The weapon panel's groups (assets/UI/WeaponGroups.json) read from arbitrary bytes.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "ui/ui_weapon_buttons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  auto table = Brakkon::ParseWeaponGroups(text, errors);
  (void)table;
  return 0;
}
