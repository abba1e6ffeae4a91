// Room made ahead for bodies and colliders that will appear at once later (the pieces of a
// broken object), so that their slots come ready from the free lists.

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {

namespace {

template <class Slot>
size_t CountFree(const std::vector<Slot>& slots, uint32_t head) {
  size_t n = 0;
  for (uint32_t i = head; i != 0; i = slots[i].nextFree)
    ++n;
  return n;
}

}  // namespace

void PhysicsWorld::Reserve(size_t bodyCount, size_t colliderCount, size_t collidersEach) {
  Impl& w = *_impl;
  for (size_t have = CountFree(w.bodies, w.freeBody); have < bodyCount; ++have) {
    const auto index = static_cast<uint32_t>(w.bodies.size());
    w.bodies.emplace_back();
    w.bodies[index].nextFree = w.freeBody;
    w.freeBody = index;
    w.SyncBodyHot(index);
  }
  for (uint32_t i = w.freeBody; i != 0; i = w.bodies[i].nextFree) {
    BodySlot& b = w.bodies[i];
    b.colliders.reserve(collidersEach);
    b.childColliders.reserve(collidersEach);
  }
  for (size_t have = CountFree(w.colliders, w.freeCollider); have < colliderCount; ++have) {
    const auto index = static_cast<uint32_t>(w.colliders.size());
    w.colliders.emplace_back();
    w.colliders[index].nextFree = w.freeCollider;
    w.freeCollider = index;
    w.SyncColliderHot(index);
  }
  // A body leaving the world lists its colliders here first.
  w.destroyedBodyColliders.reserve(std::max(w.destroyedBodyColliders.capacity(), collidersEach));
  // A broken object's tree leaves the world in one bulk removal.
  w.leavingBodies.reserve(std::max(w.leavingBodies.capacity(), collidersEach));
  w.bulkProxies.reserve(std::max(w.bulkProxies.capacity(), collidersEach));
  w.forgotten.reserve(std::max(w.forgotten.capacity(), collidersEach));
  w.bulkKept.reserve(std::max(w.bulkKept.capacity(), collidersEach));
  // The island manager sizes its union find to the world's objects at every step, growing it
  // by exactly what is missing: room for one per slot, static colliders included, so that
  // the pieces coming in take nothing from the heap.
  btUnionFind& islands = w.world->getSimulationIslandManager()->getUnionFind();
  const auto objects = static_cast<int>(w.bodies.size() + w.colliders.size());
  islands.allocate(objects);  // keeps its room when the next step sizes it down
  islands.reset(w.world->getNumCollisionObjects());
  w.dirtyBodies.reserve(w.dirtyBodies.size() + bodyCount);
  w.attachedTriggers.reserve(w.attachedTriggers.size() + colliderCount);
}

}  // namespace engine::physics
