#include "engine/physics/bullet_allocations.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <new>

namespace engine::physics {
namespace {

std::atomic<SizeClassPool*> gPool{nullptr};

// Bullet's aligned allocator asks these for room for the block, its alignment and a pointer
// back to what they returned, which it hands to PooledFree: so a block allocated with malloc
// before the switch reaches PooledFree as that malloc block, and the pool, not finding it in
// its slabs, frees it with free.
void* PooledAlloc(size_t size) {
  return gPool.load(std::memory_order_acquire)->Allocate(size);
}
void PooledFree(void* block) {
  gPool.load(std::memory_order_acquire)->Free(block);
}

SizeClassPool& InstalledPool() {
  // Built in static storage and never destroyed: Bullet objects that outlive main (statics of
  // tests and tools) still free into it.
  static SizeClassPool* const pool = [] {
    alignas(SizeClassPool) static unsigned char storage[sizeof(SizeClassPool)];
    auto* made = new (storage) SizeClassPool();
    gPool.store(made, std::memory_order_release);
    btAlignedAllocSetCustom(PooledAlloc, PooledFree);
    return made;
  }();
  return *pool;
}

}  // namespace

void UseBulletPool() {
  (void)InstalledPool();
}

bool BulletPoolInUse() {
  return gPool.load(std::memory_order_acquire) != nullptr;
}

void CountBulletAllocations() {
  UseBulletPool();
}

SizeClassPoolStats BulletPoolStats() {
  const SizeClassPool* pool = gPool.load(std::memory_order_acquire);
  return pool != nullptr ? pool->Stats() : SizeClassPoolStats{};
}

size_t BulletAllocationCount() {
  return BulletPoolStats().calls;
}

size_t BulletHeapAllocationCount() {
  return BulletPoolStats().heapBlocks;
}

}  // namespace engine::physics
