// Contact extraction: after each step the touching pairs are copied out of Bullet's
// manifolds into plain arrays and compared with the previous step's pairs, which gives
// enter / stay / exit without any callback from inside Bullet.

#include <algorithm>

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {
namespace {

// Bullet keeps points a little apart from the surfaces (its contact threshold);
// only points this close count as touching. Triggers need a real overlap.
constexpr float kContactSlop = 0.01f;
constexpr float kTriggerSlop = 0.0f;

// A point touches when it is within the slop, or when the solver had to act on it while it
// was still apart: a fast body under continuous detection is stopped by such a predicted
// point the step before it would touch, and that step carries the true approach speed.
bool Touches(const btManifoldPoint& pt, float slop, bool trigger) {
  return pt.getDistance() <= slop || (!trigger && pt.getAppliedImpulse() > 0.0f);
}

uint64_t PairKey(uint32_t a, uint32_t b) {
  return (uint64_t{a} << 32) | b;
}

// Stable sort by key, a byte at a time from the lowest (keys are two slot indices: most of
// their bytes are the same for all, and those passes are skipped). A thousand pairs sort in
// a few microseconds, several times faster than a comparison sort.
template <class Entry>
void SortByKey(std::vector<Entry>& entries, std::vector<Entry>& scratch) {
  scratch.resize(entries.size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t count[256] = {};
    for (const Entry& e : entries)
      ++count[(e.key >> shift) & 0xff];
    if (count[(entries.empty() ? 0 : entries[0].key >> shift) & 0xff] == entries.size()) continue;
    size_t offset = 0;
    for (size_t& c : count) {
      const size_t n = c;
      c = offset;
      offset += n;
    }
    for (const Entry& e : entries)
      scratch[count[(e.key >> shift) & 0xff]++] = e;
    entries.swap(scratch);
  }
}

// The walk over the manifolds reads each one's bodies and point count, which lie together at
// its end (Bullet keeps them after the four points), and, for pairs that report, its first
// point. The end is asked for well ahead; the point a little later, once the end is in and
// shows whether the pair reports.
// Only triggers have objects without contact response.
bool Trigger(const btCollisionObject* o0, const btCollisionObject* o1) {
  return ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
          btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

void PrefetchManifoldEnd(const btPersistentManifold& manifold) {
  const auto* end = reinterpret_cast<const char*>(&manifold + 1);
  Prefetch(end - 32);
  Prefetch(end - 1);
}

void PrefetchReportedPoint(const PhysicsWorld::Impl& w, const btPersistentManifold& manifold) {
  if (manifold.getNumContacts() == 0) return;
  if (!Reports(manifold.getBody0()) && !Reports(manifold.getBody1())) return;
  if (!Trigger(manifold.getBody0(), manifold.getBody1()) &&
      w.FrozenPair(manifold.getBody0(), manifold.getBody1()))
    return;
  const btManifoldPoint& first = manifold.getContactPoint(0);
  Prefetch(&first.m_distance1);
  Prefetch(&first.m_appliedImpulse);
}

}  // namespace

ColliderHandle PhysicsWorld::Impl::ColliderOf(const btCollisionObject* o, int childIndex) const {
  const auto index = static_cast<uint32_t>(o->getUserIndex2());
  switch (KindOf(o)) {
    case kObjectBody: {
      const BodySlot& b = bodies[index];
      if (b.childColliders.empty()) return {};
      if (b.childColliders.size() == 1) return ColliderHandleOf(b.childColliders[0]);
      if (childIndex < 0 || static_cast<size_t>(childIndex) >= b.childColliders.size()) return {};
      return ColliderHandleOf(b.childColliders[static_cast<size_t>(childIndex)]);
    }
    case kObjectStaticCollider:
    case kObjectAttachedTrigger:
      return ColliderHandleOf(index);
    default:
      return {};
  }
}

uint32_t PhysicsWorld::Impl::ColliderSlotOf(const btCollisionObject* o, int childIndex) const {
  const auto index = static_cast<uint32_t>(o->getUserIndex2());
  switch (KindOf(o)) {
    case kObjectBody: {
      if (const auto single = reinterpret_cast<uintptr_t>(o->getUserPointer()))
        return static_cast<uint32_t>(single);
      const BodySlot& b = bodies[index];
      if (childIndex < 0 || static_cast<size_t>(childIndex) >= b.childColliders.size()) return 0;
      return b.childColliders[static_cast<size_t>(childIndex)];
    }
    case kObjectStaticCollider:
    case kObjectAttachedTrigger:
      return index;
    default:
      return 0;
  }
}

uint32_t PhysicsWorld::Impl::BodySlotOf(const btCollisionObject* o) const {
  switch (KindOf(o)) {
    case kObjectBody:
      return static_cast<uint32_t>(o->getUserIndex2());
    case kObjectAttachedTrigger:
      return colliders[static_cast<uint32_t>(o->getUserIndex2())].body;
    default:
      return 0;
  }
}

void PhysicsWorld::Impl::ForgetPairsOf(uint32_t colliderIndex) {
  if (bulk) {
    // Forgotten together when the bulk removal ends: one pass instead of one per collider.
    forgotten.push_back(colliderIndex);
    return;
  }
  auto involves = [colliderIndex](const PairRecord& p) {
    return p.a.index == colliderIndex || p.b.index == colliderIndex;
  };
  previousPairs.erase(std::remove_if(previousPairs.begin(), previousPairs.end(), involves),
                      previousPairs.end());
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(), involves), pairs.end());
}

bool PhysicsWorld::Impl::FrozenSide(ColliderHandle collider, BodyHandle body) const {
  if (body.index != 0)
    return bodyFrozen[body.index] != 0 && bodyGeneration[body.index] == body.generation;
  return colliderTouched[collider.index] != stepSerial;
}

void PhysicsWorld::Impl::CarryFrozenPairs() {
  // The last step's pairs between objects that the step left as they were (a body asleep
  // through it and a static collider nobody changed, or two such bodies) are touching as
  // before; their manifolds were passed over in the walk. Trigger pairs are always walked.
  carriedPairs.clear();
  for (const PairRecord& p : previousPairs) {
    if (p.trigger || (p.bodyA.index == 0 && p.bodyB.index == 0)) continue;
    if (!FrozenSide(p.a, p.bodyA) || !FrozenSide(p.b, p.bodyB)) continue;
    PairRecord& kept = carriedPairs.emplace_back(p);
    kept.awake = false;
    kept.firstRaw = kept.rawCount = 0;
    kept.firstContact = kept.contactCount = 0;
  }
  if (carriedPairs.empty()) return;
  // Both lists are sorted by key and share none (a pair's manifolds are all walked or all
  // passed over): merged in place from the back.
  size_t i = pairs.size(), k = carriedPairs.size();
  pairs.resize(i + k);
  for (size_t out = pairs.size(); k > 0;) {
    if (i > 0 && pairs[i - 1].key > carriedPairs[k - 1].key) {
      pairs[--out] = pairs[--i];
    } else {
      pairs[--out] = carriedPairs[--k];
    }
  }
}

void PhysicsWorld::Impl::ExtractContacts() {
  // Each manifold belongs to one pair of colliders (compound children get a manifold per
  // child pair), so manifolds are sorted by pair, not single points.
  raw.clear();
  const int manifoldCount = dispatcher->getNumManifolds();
  int contactCount = 0;
  btPersistentManifold* const* manifolds =
      manifoldCount > 0 ? dispatcher->getInternalManifoldPointer() : nullptr;
  constexpr int kEndAhead = static_cast<int>(kPrefetchAhead) * 6;
  constexpr int kPointAhead = static_cast<int>(kPrefetchAhead) * 2;
  for (int m = 0; m < manifoldCount; ++m) {
    if (m + kEndAhead < manifoldCount) PrefetchManifoldEnd(*manifolds[m + kEndAhead]);
    if (m + kPointAhead < manifoldCount) PrefetchReportedPoint(*this, *manifolds[m + kPointAhead]);
    const btPersistentManifold* manifold = manifolds[m];
    const int n = manifold->getNumContacts();
    contactCount += n;
    if (n == 0) continue;
    // Pairs nobody listens to stop here, before their points are read.
    if (!Reports(manifold->getBody0()) && !Reports(manifold->getBody1())) continue;
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    const bool trigger = Trigger(o0, o1);
    // What slept through the step kept its contacts: its pair, if it had one, is carried
    // over below without reading the points (trigger pairs are always read).
    if (!trigger && FrozenPair(o0, o1)) continue;
    const btManifoldPoint& first = manifold->getContactPoint(0);
    const uint32_t c0 = ColliderSlotOf(o0, first.m_index0);
    const uint32_t c1 = ColliderSlotOf(o1, first.m_index1);
    if (c0 == 0 || c1 == 0 || c0 == c1) continue;
    const float slop = trigger ? kTriggerSlop : kContactSlop;
    bool touching = false;
    for (int i = 0; i < n && !touching; ++i)
      touching = Touches(manifold->getContactPoint(i), slop, trigger);
    if (!touching) continue;
    ManifoldRef r;
    r.order = static_cast<uint32_t>(raw.size());
    r.manifold = m;
    r.swapped = c1 < c0;
    r.a = r.swapped ? c1 : c0;
    r.b = r.swapped ? c0 : c1;
    const uint32_t b0 = BodySlotOf(o0), b1 = BodySlotOf(o1);
    r.bodyA = r.swapped ? b1 : b0;
    r.bodyB = r.swapped ? b0 : b1;
    r.trigger = trigger;
    r.awake = (KindOf(o0) == kObjectBody && o0->isActive()) ||
              (KindOf(o1) == kObjectBody && o1->isActive());
    r.key = PairKey(r.a, r.b);
    raw.push_back(r);
  }
  lastContactCount = contactCount;
  // Sorted by pair through small keys (moving the full records about cost more than the
  // sort itself), then laid out once in that order.
  rawKeys.clear();
  for (const ManifoldRef& r : raw)
    rawKeys.push_back({r.key, r.order});
  SortByKey(rawKeys, rawKeysScratch);
  sortedRaw.clear();
  for (const RawKey& k : rawKeys)
    sortedRaw.push_back(raw[k.order]);
  std::swap(raw, sortedRaw);

  // Group the manifolds into pairs (their points are copied later, only for the pairs that
  // report this step).
  std::swap(pairs, previousPairs);
  pairs.clear();
  contacts.clear();
  for (size_t i = 0; i < raw.size();) {
    size_t end = i;
    while (end < raw.size() && raw[end].key == raw[i].key)
      ++end;
    PairRecord p;
    p.key = raw[i].key;
    p.a = ColliderHandleOf(raw[i].a);
    p.b = ColliderHandleOf(raw[i].b);
    p.bodyA = BodyHandleOf(raw[i].bodyA);
    p.bodyB = BodyHandleOf(raw[i].bodyB);
    p.trigger = raw[i].trigger;
    p.awake = false;
    for (size_t k = i; k < end; ++k)
      p.awake = p.awake || raw[k].awake;
    p.firstRaw = static_cast<uint32_t>(i);
    p.rawCount = static_cast<uint32_t>(end - i);
    pairs.push_back(p);
    i = end;
  }
  CarryFrozenPairs();

  // Compare with the previous step, both sorted by key.
  events.clear();
  auto copyPoints = [this](PairRecord& p) {
    p.firstContact = static_cast<uint32_t>(contacts.size());
    p.contactCount = 0;
    if (p.trigger) return;  // trigger pairs keep no contact points
    for (uint32_t k = p.firstRaw; k < p.firstRaw + p.rawCount; ++k) {
      const btPersistentManifold* manifold =
          dispatcher->getManifoldByIndexInternal(raw[k].manifold);
      const bool swapped = raw[k].swapped;
      for (int c = 0; c < manifold->getNumContacts(); ++c) {
        const btManifoldPoint& pt = manifold->getContactPoint(c);
        if (!Touches(pt, kContactSlop, false)) continue;
        ContactData d;
        btVector3 onA = pt.getPositionWorldOnA();
        btVector3 onB = pt.getPositionWorldOnB();
        btScalar separation = pt.getDistance();
        if (separation > kContactSlop) {
          // A predicted point of continuous detection (body 0 is the swept body): both
          // positions are the centre of its swept sphere, the one on B where the sphere
          // meets B. The struck surface lies one sphere radius along the normal from there,
          // and this is the moment the two meet.
          const btScalar radius = manifold->getBody0()->getCcdSweptSphereRadius();
          onB -= pt.m_normalWorldOnB * radius;
          onA = onB;
          separation = 0;
        }
        // Bullet's normal points out of body 1 towards body 0.
        if (!swapped) {
          d.pointOnA = FromBt(onA);
          d.pointOnB = FromBt(onB);
          d.normal = FromBt(pt.m_normalWorldOnB);
        } else {
          d.pointOnA = FromBt(onB);
          d.pointOnB = FromBt(onA);
          d.normal = -FromBt(pt.m_normalWorldOnB);
        }
        d.separation = separation;
        d.impulse = pt.getAppliedImpulse();
        contacts.push_back(d);
      }
    }
    p.contactCount = static_cast<uint32_t>(contacts.size()) - p.firstContact;
  };
  auto relativeVelocity = [this](const PairRecord& p) {
    if (p.trigger || p.contactCount == 0) return Vec3{};
    const Vec3 at = contacts[p.firstContact].pointOnA;
    auto pointVelocity = [this, &at](uint32_t bodyIndex) {
      if (bodyIndex == 0) return Vec3{};
      const PreStep& b = pre[bodyIndex];
      return FromBt(b.velocity + b.angular.cross(ToBt(at) - b.centre));
    };
    return pointVelocity(p.bodyA.index) - pointVelocity(p.bodyB.index);
  };
  auto emit = [this, &relativeVelocity, &copyPoints](PairRecord& p, PairPhase phase) {
    PairEvent e;
    e.phase = phase;
    e.trigger = p.trigger;
    e.a = p.a;
    e.b = p.b;
    e.bodyA = p.bodyA;
    e.bodyB = p.bodyB;
    e.reportA = (colliderReport[p.a.index] & kReportPairs) != 0;
    e.reportB = (colliderReport[p.b.index] & kReportPairs) != 0;
    if (phase != PairPhase::Exit) {
      copyPoints(p);
      e.relativeVelocity = relativeVelocity(p);
      e.firstContact = p.firstContact;
      e.contactCount = p.contactCount;
    }
    events.push_back(e);
  };
  // A continuing pair is reported when a side that asked for reports also wants them
  // while the contact lasts.
  auto wantsStay = [this](const PairRecord& p) {
    constexpr uint8_t kBoth = kReportPairs | kReportStay;
    return (colliderReport[p.a.index] & kBoth) == kBoth ||
           (colliderReport[p.b.index] & kBoth) == kBoth;
  };
  size_t i = 0, k = 0;
  while (i < pairs.size() || k < previousPairs.size()) {
    if (k >= previousPairs.size() || (i < pairs.size() && pairs[i].key < previousPairs[k].key)) {
      emit(pairs[i++], PairPhase::Enter);
    } else if (i >= pairs.size() || previousPairs[k].key < pairs[i].key) {
      emit(previousPairs[k++], PairPhase::Exit);
    } else {
      // A pair that turned from solid to trigger (or back) starts over.
      if (pairs[i].trigger != previousPairs[k].trigger) {
        emit(previousPairs[k], PairPhase::Exit);
        emit(pairs[i], PairPhase::Enter);
      } else if ((pairs[i].trigger || pairs[i].awake) && wantsStay(pairs[i])) {
        // Resting contacts between sleeping bodies (or a sleeping body and a static one)
        // stay tracked but report nothing until something wakes them.
        emit(pairs[i], PairPhase::Stay);
      }
      ++i;
      ++k;
    }
  }
}

}  // namespace engine::physics
