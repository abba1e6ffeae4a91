// Bullet's aligned allocator asks an unaligned allocator for its blocks; this one counts
// them. Blocks made before the install came from malloc too, so freeing them here is sound.

#include "engine/testing/bullet_allocation_counter.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<size_t> gBulletAllocations{0};

void* CountingAlloc(size_t size) {
  gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

void CountingFree(void* memory) {
  std::free(memory);
}

}  // namespace

namespace engine::testing {

void InstallBulletAllocationCounter() {
  btAlignedAllocSetCustom(CountingAlloc, CountingFree);
}

size_t BulletAllocationCount() {
  return gBulletAllocations.load(std::memory_order_relaxed);
}

}  // namespace engine::testing
