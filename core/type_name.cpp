/*
 * Cuts the type's name out in one forward scan and returns a view into the caller's text, which
 * must outlive it.
 */
#include "core/type_name.h"

namespace Brakkon::detail {

std::string_view TypeFromSignature(std::string_view signature) {
  constexpr std::string_view kMarker = "T = ";
  const size_t start = signature.find(kMarker);
  if (start == std::string_view::npos) return signature;
  const size_t from = start + kMarker.size();
  // Nested template arguments may contain ';' or ']' only inside brackets; count them.
  int depth = 0;
  for (size_t i = from; i < signature.size(); ++i) {
    const char c = signature[i];
    // In "[T = int[3]]" the first ']' only takes the depth from 1 back to 0; the second ends the
    // name.
    if (c == '<' || c == '(' || c == '[')
      ++depth;
    else if (c == '>' || c == ')')
      --depth;
    else if (c == ']' && depth-- == 0)
      return signature.substr(from, i - from);
    else if (c == ';' && depth == 0)
      return signature.substr(from, i - from);
  }
  // No end mark at depth 0: everything after the marker is returned.
  return signature.substr(from);
}

}  // namespace Brakkon::detail
