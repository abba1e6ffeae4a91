#pragma once
// Counts Bullet's own allocations, which go through its aligned allocator and not through
// operator new (so engine::testing::AllocationCounter does not see them). For benchmarks
// and tests that show a frame allocates nothing.

#include <cstddef>

namespace engine::physics {

/// Routes Bullet's allocations through a counter from now on (blocks Bullet allocated
/// before are still freed correctly). Idempotent.
void CountBulletAllocations();
/// Bullet allocations since CountBulletAllocations was first called.
size_t BulletAllocationCount();

}  // namespace engine::physics
