#pragma once
// Builds kDrawingSanitizerOptions into a test program that draws through the GL driver.
// Include from exactly one file of that program.

#include "tests/support/sanitizer_options.h"

extern "C" const char* __asan_default_options() {
  return Brakkon::test::kDrawingSanitizerOptions;
}
