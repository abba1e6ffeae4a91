#pragma once
// Programming-error checks: compiled into debug and sanitizer builds, out of release builds.

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(BRAKKON_ASSERTS)
#define BRAKKON_ASSERT(cond, message)                                                       \
  do {                                                                                      \
    if (!(cond)) {                                                                          \
      std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", __FILE__, __LINE__, #cond, \
                   message);                                                                \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
#else
#define BRAKKON_ASSERT(cond, message) \
  do {                                \
    (void)sizeof(cond);               \
  } while (false)
#endif
