// Room made ahead for bodies and colliders that will appear at once later (the pieces of a
// broken object), so that their slots come ready from the free lists.

#include <algorithm>
#include <utility>
#include <vector>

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

// Bullet's pair cache doubles its arrays when a pair finds them full, and offers no way to
// make room ahead: pairs of stand-in proxies (ids far past any real one's, no object) are
// added until the arrays hold `pairs`, then removed, newest first, so that the real pairs
// keep their order. The filter is left out meanwhile: it would look at the proxies' objects.
void MakeRoomForPairs(btOverlappingPairCache& cache, btDispatcher& dispatcher, int pairs) {
  btBroadphasePairArray& array = cache.getOverlappingPairArray();
  const int missing = pairs - array.size();
  if (array.capacity() >= pairs || missing <= 0) return;
  int proxies = 2;
  while (proxies * (proxies - 1) / 2 < missing)
    ++proxies;
  std::vector<btBroadphaseProxy> standIns(static_cast<size_t>(proxies));
  for (int i = 0; i < proxies; ++i) {
    btBroadphaseProxy& p = standIns[static_cast<size_t>(i)];
    p.m_collisionFilterGroup = -1;
    p.m_collisionFilterMask = -1;
    p.m_uniqueId = (1 << 30) + i;
  }
  btOverlapFilterCallback* filter = cache.getOverlapFilterCallback();
  cache.setOverlapFilterCallback(nullptr);
  std::vector<std::pair<int, int>> added;
  added.reserve(static_cast<size_t>(missing));
  for (int a = 0; a < proxies && static_cast<int>(added.size()) < missing; ++a)
    for (int b = a + 1; b < proxies && static_cast<int>(added.size()) < missing; ++b)
      if (cache.addOverlappingPair(&standIns[static_cast<size_t>(a)],
                                   &standIns[static_cast<size_t>(b)]))
        added.emplace_back(a, b);
  for (size_t i = added.size(); i-- > 0;)
    cache.removeOverlappingPair(&standIns[static_cast<size_t>(added[i].first)],
                                &standIns[static_cast<size_t>(added[i].second)], &dispatcher);
  cache.setOverlapFilterCallback(filter);
}

// Contact points a piece may bring: resting on one thing and against another.
constexpr int kContactsPerPiece = 8;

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
  // The solver's rows for every slot's body, and for the contacts the free slots' pieces may
  // bring (a box resting on another or on the floor touches it at four points).
  const auto freeBodies = static_cast<int>(CountFree(w.bodies, w.freeBody));
  // Made in slices at the start of the next steps, one a step.
  w.solver->ReserveAhead(objects, w.lastContactCount + 1024 + kContactsPerPiece * freeBodies,
                         w.world->getNumConstraints() * 6 + 64);
  // Pairs: two for each slot (a piece resting on the floor and against a neighbour).
  MakeRoomForPairs(*w.broadphase->getOverlappingPairCache(), *w.dispatcher, 2 * objects);
  w.dirtyBodies.reserve(w.dirtyBodies.size() + bodyCount);
  w.attachedTriggers.reserve(w.attachedTriggers.size() + colliderCount);
}

bool PhysicsWorld::ReservePending() const {
  return _impl->solver->AheadPending();
}

void ReservingSolver::ReserveAhead(int bodies, int contacts, int rows) {
  _aheadBodies = std::max(_aheadBodies, bodies);
  _aheadContacts = std::max(_aheadContacts, contacts);
  _aheadRows = std::max(_aheadRows, rows);
  _aheadPending = true;
}

bool ReservingSolver::GrowAhead() {
  if (!_aheadPending) return true;
  // Each array that is short grows to half again what was asked (later requests, a piece
  // more each, then fit), in one block; the largest first, so that a slice holds the most
  // it can without going over. An array larger than a slice has one to itself.
  size_t spent = 0;
  bool complete = true;
  const auto grow = [&](auto& array, int count) {
    if (!complete || array.capacity() >= count) return;
    const int room = count + count / 2;
    const size_t bytes = static_cast<size_t>(room) * sizeof(array[0]);
    if (spent > 0 && spent + bytes > kAheadBytesPerSlice) {
      complete = false;
      return;
    }
    array.reserve(room);
    spent += bytes;
  };
  grow(m_tmpSolverContactFrictionConstraintPool, _aheadContacts * 2);
  grow(m_tmpSolverContactConstraintPool, _aheadContacts);
  grow(m_tmpSolverContactRollingFrictionConstraintPool, _aheadContacts);
  grow(m_tmpSolverBodyPool, _aheadBodies + 1);
  grow(m_tmpSolverNonContactConstraintPool, _aheadRows);
  grow(m_orderTmpConstraintPool, _aheadContacts);
  grow(m_orderNonContactConstraintPool, _aheadRows);
  grow(m_orderFrictionConstraintPool, _aheadContacts * 2);
  grow(m_tmpConstraintSizesPool, _aheadRows);
  _aheadPending = !complete;
  return complete;
}

}  // namespace engine::physics
