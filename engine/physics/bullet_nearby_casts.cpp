// Segment casts among colliders gathered once around a region: one broadphase query per
// region, then each segment tests only the gathered objects whose bounds it meets.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {
namespace {

struct Gatherer : btBroadphaseAabbCallback {
  Gatherer(const PhysicsWorld::Impl& w, NearbyObjects& n) : world(w), nearby(n) {}
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!world.QueryAccepts(object, nearby.mask, nearby.includeTriggers)) return true;
    nearby.entries.push_back({object, FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax)});
    return true;
  }
  const PhysicsWorld::Impl& world;
  NearbyObjects& nearby;
};

bool Inside(const Vec3& p, const Vec3& lo, const Vec3& hi) {
  return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

struct ClosestAmong : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  int child = -1;
};

// A segment against a box (Bullet's own margin included), by slabs in the box's frame:
// most of the room is boxes, and the general convex cast costs far more. Returns false when
// it cannot answer (the segment starts inside the box) so that the caller asks Bullet.
bool BoxAnswer(const btBoxShape& box, const btTransform& pose, const btVector3& from,
               const btVector3& to, float& fraction, btVector3& normal, bool& hit) {
  const btTransform inverse = pose.inverse();
  const btVector3 a = inverse * from, b = inverse * to;
  const btVector3 half = box.getHalfExtentsWithMargin();
  const btVector3 d = b - a;
  float enter = 0.0f, leave = 1.0f;
  int axis = -1;
  float sign = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (a[i] < -half[i] || a[i] > half[i]) {
        hit = false;
        return true;
      }
      continue;
    }
    float t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    float s = -1.0f;
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1.0f;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) {
      hit = false;
      return true;
    }
  }
  if (axis < 0) return false;  // starts inside
  btVector3 local(0, 0, 0);
  local[axis] = sign;
  fraction = enter;
  normal = pose.getBasis() * local;
  hit = true;
  return true;
}

}  // namespace

void PhysicsWorld::GatherNearby(const Vec3& lo, const Vec3& hi, LayerMask mask,
                                bool includeTriggers, NearbyObjects& out) const {
  Impl& w = *_impl;
  out.entries.clear();
  out.lo = Vec3::Min(lo, hi);
  out.hi = Vec3::Max(lo, hi);
  out.mask = mask;
  out.includeTriggers = includeTriggers;
  out.gathered = std::isfinite(out.lo.x) && std::isfinite(out.lo.y) && std::isfinite(out.lo.z) &&
                 std::isfinite(out.hi.x) && std::isfinite(out.hi.y) && std::isfinite(out.hi.z);
  if (!out.gathered) return;
  w.Flush();
  Gatherer gatherer(w, out);
  w.broadphase->aabbTest(ToBt(out.lo), ToBt(out.hi), gatherer);
  out.sorted = false;
}

void PhysicsWorld::SortNearby(NearbyObjects& nearby) {
  std::vector<NearbyObjects::Entry>& e = nearby.entries;
  // Wider than this along x (m), a collider is tested by every cast: the room's floor,
  // ceiling, the walls across it and the large furniture would otherwise widen every
  // cast's window.
  constexpr float kWide = 1.0f;
  const auto wide = std::partition(e.begin(), e.end(), [](const NearbyObjects::Entry& entry) {
    return entry.hi.x - entry.lo.x > kWide;
  });
  std::sort(wide, e.end(), [](const NearbyObjects::Entry& a, const NearbyObjects::Entry& b) {
    return a.lo.x < b.lo.x;
  });
  nearby.wideCount = static_cast<size_t>(wide - e.begin());
  float reach = -std::numeric_limits<float>::infinity();
  for (auto it = wide; it != e.end(); ++it) {
    reach = std::max(reach, it->hi.x);
    it->reachX = reach;
  }
  nearby.sorted = true;
}

bool PhysicsWorld::SegmentCast(const NearbyObjects& nearby, const Vec3& from, const Vec3& to,
                               RayHit& hit) const {
  const Vec3 d = to - from;
  const float length = d.Length();
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  if (!nearby.gathered || !Inside(from, nearby.lo, nearby.hi) || !Inside(to, nearby.lo, nearby.hi))
    return Raycast(from, d / length, length, nearby.mask, nearby.includeTriggers, hit);

  const Impl& w = *_impl;
  const Vec3 segLo = Vec3::Min(from, to), segHi = Vec3::Max(from, to);
  const btVector3 btFrom = ToBt(from), btTo = ToBt(to);
  ClosestAmong cb(btFrom, btTo);
  const btTransform fromPose(btQuaternion::getIdentity(), btFrom);
  const btTransform toPose(btQuaternion::getIdentity(), btTo);
  // Inlined into both loops below: it runs once a collider per cast.
  const auto consider = [&](const NearbyObjects::Entry& e) __attribute__((always_inline)) {
    if (segHi.x < e.lo.x || segHi.y < e.lo.y || segHi.z < e.lo.z || segLo.x > e.hi.x ||
        segLo.y > e.hi.y || segLo.z > e.hi.z)
      return;
    const auto* object = static_cast<const btCollisionObject*>(e.object);
    const btCollisionShape* shape = object->getCollisionShape();
    btTransform pose = object->getWorldTransform();
    btCollisionWorld::LocalShapeInfo part{-1, -1};
    btCollisionWorld::LocalShapeInfo* partInfo = nullptr;
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      // A body with one offset box is a compound of one child.
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      if (compound->getNumChildShapes() == 1 &&
          compound->getChildShape(0)->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        pose = pose * compound->getChildTransform(0);
        shape = compound->getChildShape(0);
        part.m_triangleIndex = 0;  // as a world ray cast reports a compound's child
        partInfo = &part;
      }
    }
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      float fraction = 1.0f;
      btVector3 normal;
      bool struck = false;
      if (BoxAnswer(*static_cast<const btBoxShape*>(shape), pose, btFrom, btTo, fraction, normal,
                    struck)) {
        if (struck && fraction < cb.m_closestHitFraction) {
          btCollisionWorld::LocalRayResult r(object, partInfo, normal, fraction);
          cb.addSingleResult(r, true);
        }
        return;
      }
    }
    // The same narrow test a world ray cast makes of each object its broadphase reports.
    btCollisionWorld::rayTestSingle(fromPose, toPose, const_cast<btCollisionObject*>(object),
                                    object->getCollisionShape(), object->getWorldTransform(), cb);
  };
  const std::vector<NearbyObjects::Entry>& entries = nearby.entries;
  if (!nearby.sorted) {
    for (const NearbyObjects::Entry& e : entries)
      consider(e);
  } else {
    for (size_t i = 0; i < nearby.wideCount; ++i)
      consider(entries[i]);
    // Narrow ones: those before the first that reaches the segment's left end along x
    // (reachX only grows) end short of it, and those starting past its right end begin
    // beyond it.
    const auto narrow = entries.begin() + static_cast<std::ptrdiff_t>(nearby.wideCount);
    auto it = std::lower_bound(
        narrow, entries.end(), segLo.x,
        [](const NearbyObjects::Entry& e, float x) { return e.reachX < x; });
    for (; it != entries.end() && it->lo.x <= segHi.x; ++it)
      consider(*it);
  }
  return cb.hasHit() && w.FillHit(cb.m_collisionObject, cb.child, cb.m_hitPointWorld,
                                  cb.m_hitNormalWorld, cb.m_closestHitFraction, length, hit);
}

}  // namespace engine::physics
