#pragma once
// Opens the system fonts once for all text tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/text/font_library.h"

namespace engine::test {

inline FontLibrary& SystemFonts() {
  static std::unique_ptr<FontLibrary> fonts = [] {
    std::string error;
    auto library = FontLibrary::Create({}, error);
    if (!library) ADD_FAILURE() << error;
    return library;
  }();
  if (!fonts) std::abort();
  return *fonts;
}

}  // namespace engine::test
