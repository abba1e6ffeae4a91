#pragma once
// The sanitizer options of the programs that draw through a real GL driver, kept in one
// place. Mesa's software renderer (and the X libraries under it) keeps allocations past
// exit in code it generated at run time, which the leak checker can neither attribute nor
// suppress. Memory errors are still checked there, and our own code's leaks by the headless
// tests.

namespace Brakkon::test {

/// ASAN_OPTIONS for a drawing program: given to child programs, and built into the drawing
/// test programs by drawing_test_sanitizer_options.h.
inline constexpr const char* kDrawingSanitizerOptions = "detect_leaks=0";

}  // namespace Brakkon::test
