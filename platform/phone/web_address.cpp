/*
 * Checks that a text starts with a web scheme, in either letter case, and that the remainder is
 * acceptable.
 */
#include <cctype>

#include "platform/phone/phone_services.h"

namespace platform {

bool IsWebAddress(std::string_view address) {
  std::string_view rest;
  for (std::string_view scheme : {"https://", "http://"}) {
    if (address.size() > scheme.size()) {
      bool same = true;
      for (size_t i = 0; i < scheme.size(); ++i)
        same &= std::tolower(static_cast<unsigned char>(address[i])) == scheme[i];
      if (same) {
        rest = address.substr(scheme.size());
        break;
      }
    }
  }
  // The remainder is also empty when no scheme matched, so this test rejects that case too.
  if (rest.empty() || rest.front() == '/' || rest.front() == '-') return false;
  for (char c : rest) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

}  // namespace platform
