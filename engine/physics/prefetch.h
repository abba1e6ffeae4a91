#pragma once
// Asks the processor to start loading memory that a walk reaches a few items later. The
// per-step walks over bodies, colliders and contacts visit objects spread over the heap;
// waiting for each object in turn costs more than the little work done on it, and while
// the world steps, the rest of the cache is Bullet's.

#include <cstddef>

namespace engine::physics {

/// How many items ahead the walks ask for: far enough to hide a miss to memory, near
/// enough that what comes in is still there when it is used.
constexpr size_t kPrefetchAhead = 8;

inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

/// The cache lines of `bytes` bytes from `address`.
inline void PrefetchBytes(const void* address, size_t bytes) {
  const auto* p = static_cast<const char*>(address);
  for (size_t offset = 0; offset < bytes; offset += 64)
    Prefetch(p + offset);
}

}  // namespace engine::physics
