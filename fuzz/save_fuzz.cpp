// Save files: decoded from arbitrary bytes under a fixed key, and the same bytes read as
// the record's JSON text.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "services/save_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Any 32 bytes in Base64; what matters is that nothing in the file is trusted.
  constexpr std::string_view kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
  (void)Brakkon::DecodeSave(std::span(data, size), kKey);
  (void)Brakkon::ParsePersistedData(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
