#include "engine/testing/physics_allocation_counter.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<size_t> gPhysicsAllocations{0};

void* CountedAlloc(size_t size) {
  gPhysicsAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}

void PlainFree(void* memblock) {
  std::free(memblock);
}

// Bullet's default allocator is malloc and free underneath, so memory taken before this runs
// is freed correctly after it.
const bool gInstalled = [] {
  btAlignedAllocSetCustom(CountedAlloc, PlainFree);
  return true;
}();

}  // namespace

namespace engine::testing {
size_t PhysicsAllocationCount() {
  (void)gInstalled;
  return gPhysicsAllocations.load(std::memory_order_relaxed);
}
}  // namespace engine::testing
