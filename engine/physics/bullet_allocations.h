#pragma once
// Bullet's own allocations, which go through its aligned allocator and not through operator
// new (so engine::testing::AllocationCounter does not see them): served by a recycling pool of
// size classes (size_class_pool.h), so that a warm physics step takes nothing from the system
// heap, and counted for benchmarks and tests that show a frame allocates nothing.

#include <cstddef>

#include "engine/physics/size_class_pool.h"

namespace engine::physics {

/// Serves Bullet's allocations from the pool from now on, for the rest of the program: it is
/// never removed. Blocks Bullet had from malloc before are still freed with free. Idempotent
/// and thread safe; PhysicsWorld calls it before it makes anything of Bullet's.
void UseBulletPool();
/// True once UseBulletPool has run.
bool BulletPoolInUse();
/// The same as UseBulletPool (the pool counts as it serves), for benchmarks and tests.
void CountBulletAllocations();
/// Calls into Bullet's allocator since the pool came in.
size_t BulletAllocationCount();
/// Blocks Bullet's allocator took from the system heap since the pool came in: the pool's
/// slabs and the requests beyond its largest class. 0 over a warm frame is the goal.
size_t BulletHeapAllocationCount();
/// The pool's figures, what it holds included (all zero before it is in use).
SizeClassPoolStats BulletPoolStats();
/// Makes the pool hold free blocks for `pieces` moving convex pieces (body, hull of up to
/// `hullPointsEach` points, broadphase entry) that will enter the world together later.
void ReserveBulletRoomForPieces(size_t pieces, size_t hullPointsEach);

}  // namespace engine::physics
