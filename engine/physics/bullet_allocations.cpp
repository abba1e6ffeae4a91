#include "engine/physics/bullet_allocations.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>

namespace engine::physics {
namespace {

std::atomic<size_t> gBulletAllocations{0};

// Bullet's default allocator is malloc and free: blocks from before and after the switch
// are freed alike.
void* CountedAlloc(size_t size) {
  gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void CountedFree(void* block) {
  std::free(block);
}

}  // namespace

void CountBulletAllocations() {
  btAlignedAllocSetCustom(CountedAlloc, CountedFree);
}

size_t BulletAllocationCount() {
  return gBulletAllocations.load(std::memory_order_relaxed);
}

}  // namespace engine::physics
