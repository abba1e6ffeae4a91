#pragma once
// Programming-error checks: compiled into debug and sanitizer builds (BRAKKON_ASSERTS, or no
// NDEBUG), out of release builds. Use them for what only a bug in our code can cause; where a
// release build can carry on safely (an empty handle reads as nothing), it still does.

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(BRAKKON_ASSERTS)
#define BRAKKON_ASSERTS_ON 1
#define BRAKKON_ASSERT(cond, message)                                                       \
  do {                                                                                      \
    if (!(cond)) {                                                                          \
      std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", __FILE__, __LINE__, #cond, \
                   message);                                                                \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
#else
#define BRAKKON_ASSERTS_ON 0
#define BRAKKON_ASSERT(cond, message) \
  do {                                \
    (void)sizeof(cond);               \
  } while (false)
#endif
