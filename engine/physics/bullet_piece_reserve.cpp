// Room in Bullet's pool for pieces that will appear at once later (the shards of a pane made
// ahead): the pool keeps each size class's freed blocks, so blocks of the sizes a moving
// convex piece takes, allocated and freed now, are there when the pieces come.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btAlignedAllocator.h>

#include <vector>

#include "engine/physics/bullet_allocations.h"

namespace engine::physics {

void ReserveBulletRoomForPieces(size_t pieces, size_t hullPointsEach) {
  static std::vector<void*> blocks;
  blocks.clear();
  const auto take = [](size_t bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
      blocks.push_back(btAlignedAlloc(bytes, 16));
  };
  take(sizeof(btRigidBody), pieces);
  take(sizeof(btConvexHullShape), pieces);
  take(sizeof(btDbvtProxy), pieces);
  take(sizeof(btDbvtNode), 2 * pieces);
  // A hull's point array, at each size it passes through while its points are added.
  for (size_t points = 1; points <= hullPointsEach; points *= 2)
    take(sizeof(btVector3) * points, pieces);
  for (void* block : blocks)
    btAlignedFree(block);
  blocks.clear();
}

}  // namespace engine::physics
