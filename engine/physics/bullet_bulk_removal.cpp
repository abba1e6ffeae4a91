// Taking a whole room out of the physics world in one go.
//
// Bullet removes one object by walking every pair of the broadphase's pair cache twice
// (once to clean the pairs' algorithms, once as the proxy goes), so tearing down N objects
// costs N times the pairs of the whole world: tens of milliseconds for a wrecked room.
// Here every pair that involves a leaving object goes in one walk; while the objects are
// then destroyed, the broadphase works against an empty stand-in cache, so each removal
// finds nothing to walk. Pairs made meanwhile between objects that stay are handed back.

#include <algorithm>

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {

namespace {

struct DropPairsOf : btOverlapCallback {
  const std::vector<btBroadphaseProxy*>* leaving = nullptr;
  bool Has(btBroadphaseProxy* p) const {
    return std::binary_search(leaving->begin(), leaving->end(), p);
  }
  bool processOverlap(btBroadphasePair& pair) override {
    return Has(pair.m_pProxy0) || Has(pair.m_pProxy1);
  }
};

struct TakeAll : btOverlapCallback {
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>>* kept = nullptr;
  bool processOverlap(btBroadphasePair& pair) override {
    kept->emplace_back(pair.m_pProxy0, pair.m_pProxy1);
    return true;
  }
};

}  // namespace

void PhysicsWorld::BeginBulkRemoval(std::span<const BodyHandle> bodies,
                                    std::span<const ColliderHandle> colliders) {
  Impl& w = *_impl;
  if (w.bulk) return;
  auto* dbvt = static_cast<btDbvtBroadphase*>(w.broadphase.get());
  std::vector<btBroadphaseProxy*>& proxies = w.bulkProxies;
  proxies.clear();
  w.leavingBodies.clear();
  for (BodyHandle h : bodies) {
    if (BodySlot* b = w.Body(h)) {
      w.leavingBodies.push_back(h.index);
      if (b->inWorld && b->rb->getBroadphaseHandle())
        proxies.push_back(b->rb->getBroadphaseHandle());
    }
  }
  for (ColliderHandle h : colliders) {
    if (ColliderSlot* c = w.Collider(h); c && c->object && c->inWorld) {
      if (btBroadphaseProxy* p = c->object->getBroadphaseHandle()) proxies.push_back(p);
    }
  }
  std::sort(w.leavingBodies.begin(), w.leavingBodies.end());
  std::sort(proxies.begin(), proxies.end());

  DropPairsOf drop;
  drop.leaving = &proxies;
  dbvt->m_paircache->processAllOverlappingPairs(&drop, w.dispatcher.get());

  if (!w.bulkCache) {
    w.bulkCache = std::make_unique<btHashedOverlappingPairCache>();
    w.bulkCache->setOverlapFilterCallback(w.filter.get());
  }
  w.heldCache = dbvt->m_paircache;
  dbvt->m_paircache = w.bulkCache.get();
  w.bulk = true;
}

void PhysicsWorld::EndBulkRemoval() {
  Impl& w = *_impl;
  if (!w.bulk) return;
  auto* dbvt = static_cast<btDbvtBroadphase*>(w.broadphase.get());
  // Pairs found meanwhile: those of objects that left went with their proxies; the rest
  // (objects that were added, or re-added, and stay) belong in the real cache.
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>>& kept = w.bulkKept;
  kept.clear();
  TakeAll take;
  take.kept = &kept;
  w.bulkCache->processAllOverlappingPairs(&take, w.dispatcher.get());
  dbvt->m_paircache = w.heldCache;
  w.heldCache = nullptr;
  for (const auto& [a, b] : kept)
    dbvt->m_paircache->addOverlappingPair(a, b);
  w.bulk = false;
  w.leavingBodies.clear();
  if (!w.forgotten.empty()) {
    std::sort(w.forgotten.begin(), w.forgotten.end());
    auto involves = [&w](const PairRecord& p) {
      return std::binary_search(w.forgotten.begin(), w.forgotten.end(), p.a.index) ||
             std::binary_search(w.forgotten.begin(), w.forgotten.end(), p.b.index);
    };
    std::erase_if(w.previousPairs, involves);
    std::erase_if(w.pairs, involves);
    w.forgotten.clear();
  }
}

bool PhysicsWorld::InBulkRemoval() const {
  return _impl->bulk;
}

}  // namespace engine::physics
