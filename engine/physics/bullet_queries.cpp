// Ray casts, sphere casts and sphere overlaps, filtered by layer mask and trigger choice.

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/physics/bullet_sphere_overlap.h"
#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {
namespace {

// Rays of unlimited length stop a little past the far side of everything in the world,
// which keeps Bullet's fractions precise.
float RayLength(const btCollisionWorld& world, const btVector3& origin, float maxDistance) {
  btVector3 lo, hi;
  world.getBroadphase()->getBroadphaseAabb(lo, hi);
  float reach = 1.0f;
  if (lo.x() <= hi.x() && lo.y() <= hi.y() && lo.z() <= hi.z()) {
    const btVector3 centre = (lo + hi) * 0.5f;
    // Distance to the centre of the bounds plus half their diagonal passes the farthest corner,
    // with 1 m to spare. For bounds from -10 to 10 on each axis and an origin 20 m from the
    // centre: 20 + 17.3 + 1 = 38.3 m.
    reach = (origin - centre).length() + (hi - lo).length() * 0.5f + 1.0f;
  }
  reach = std::min(reach, 1.0e6f);
  // Finite distances are shortened too: with a reach of 38.3, a request for 1000 becomes 38.3
  // while 5 stays 5. Callers must therefore scale fractions by the returned length, not by
  // maxDistance.
  return std::isinf(maxDistance) ? reach : std::min(maxDistance, reach);
}

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One of Bullet's result callbacks, seeing only colliders on the query's layers (and
// triggers when asked for).
template <class Callback>
struct Filtered : Callback {
  template <class... Args>
  Filtered(const PhysicsWorld::Impl& w, LayerMask mask, bool triggers, Args&&... args)
      : Callback(std::forward<Args>(args)...),
        world(w),
        layerMask(mask),
        includeTriggers(triggers) {}

  // Bullet asks this for each object the broadphase reports, before the costly shape test. It
  // replaces Bullet's own group and mask comparison.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                              layerMask, includeTriggers);
  }

  const PhysicsWorld::Impl& world;
  LayerMask layerMask;
  bool includeTriggers;
};

// Bullet's closest-hit callback remembers the object but not which part of it was struck. This one
// also keeps the child index, which ColliderOf needs to tell a compound's colliders apart.
struct ClosestRay : Filtered<btCollisionWorld::ClosestRayResultCallback> {
  ClosestRay(const PhysicsWorld::Impl& w, const btVector3& from, const btVector3& to,
             LayerMask mask, bool triggers)
      : Filtered(w, mask, triggers, from, to) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a compound, Bullet passes the child's index in m_triangleIndex. Bullet reports a hit
    // only if it beats the closest so far, so the last value stored belongs to the nearest hit; -1
    // means no part was given.
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }

  int child = -1;
};

// Collects every hit in the order Bullet finds them, with fractions in place of distances.
// RaycastAll must scale and sort the list before it is of use to a caller.
struct AllRay : Filtered<btCollisionWorld::RayResultCallback> {
  AllRay(const PhysicsWorld::Impl& w, const btVector3& from, const btVector3& to, LayerMask mask,
         bool triggers, std::vector<RayHit>& out)
      : Filtered(w, mask, triggers), rayFrom(from), rayTo(to), hits(out) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    RayHit h;
    h.collider = world.ColliderOf(r.m_collisionObject, child);
    // A hit that maps to no collider is dropped without ending the cast, since the unchanged
    // fraction is returned.
    if (h.collider.Empty()) return m_closestHitFraction;
    h.body = world.BodyHandleOf(world.colliders[h.collider.index].body);
    // Some shapes report normals in the object's own frame; these are turned by its rotation so
    // that RayHit holds world directions.
    const btVector3 n =
        normalInWorld ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.point = FromBt(rayFrom.lerp(rayTo, r.m_hitFraction));
    h.normal = FromBt(n.normalized());
    h.distance = r.m_hitFraction;  // scaled to metres by the caller
    hits.push_back(h);
    m_collisionObject = r.m_collisionObject;
    // Returning a smaller fraction would make Bullet skip everything beyond this hit.
    return m_closestHitFraction;  // keep going: every hit
  }

  btVector3 rayFrom, rayTo;
  std::vector<RayHit>& hits;
};

// The sweep's counterpart of ClosestRay, keeping the struck child next to Bullet's nearest
// contact.
struct ClosestSweep : Filtered<btCollisionWorld::ClosestConvexResultCallback> {
  ClosestSweep(const PhysicsWorld::Impl& w, const btVector3& from, const btVector3& to,
               LayerMask mask, bool triggers)
      : Filtered(w, mask, triggers, from, to) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }

  int child = -1;
};

// Gathers the colliders a sphere meets into the caller's buffer, once each.
struct OverlapGather : btDbvt::ICollide {
  OverlapGather(const PhysicsWorld::Impl& w, const btVector3& c, btScalar r, LayerMask mask,
                bool triggers, std::span<ColliderHandle> buffer)
      : world(w), centre(c), radius(r), layerMask(mask), includeTriggers(triggers), out(buffer) {}

  // The tree walk calls this for each leaf whose bounds meet the sphere's box. Bounds are only a
  // coarse test, so the layer filter and then the exact shape test decide.
  void Process(const btDbvtNode* leaf) override {
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!world.QueryAccepts(object, layerMask, includeTriggers)) return;
    const btCollisionShape& shape = *object->getCollisionShape();
    const btTransform& pose = object->getWorldTransform();
    if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      // Each child is its own collider.
      ForEachChildMeetingSphere(static_cast<const btCompoundShape&>(shape), pose, centre, radius,
                                [&](int child) { Add(world.ColliderOf(object, child)); });
    } else if (SphereMeetsShape(shape, pose, centre, radius)) {
      // -1 stands for an object that is not a compound, the same convention the ray callbacks use.
      Add(world.ColliderOf(object, -1));
    }
  }

  // Searches what is already stored, so the cost grows with the number of hits. In a buffer of
  // two, a repeated handle changes nothing, while a third distinct one is dropped and sets
  // overflow.
  void Add(const ColliderHandle& c) {
    if (c.Empty()) return;
    for (size_t i = 0; i < count; ++i) {
      if (out[i] == c) return;
    }
    if (count < out.size()) {
      out[count++] = c;
    } else {
      overflow = true;
    }
  }

  const PhysicsWorld::Impl& world;
  btVector3 centre;
  btScalar radius;
  LayerMask layerMask;
  bool includeTriggers;
  std::span<ColliderHandle> out;
  // The first count entries of out are filled; those after it keep whatever the caller had there.
  size_t count = 0;
  bool overflow = false;
};

// The broadphase tree walk's stack, kept so that a warm query allocates nothing.
btAlignedObjectArray<const btDbvtNode*>& TreeWalkStack() {
  // One stack per thread, so queries on different threads don't share it. Its capacity survives
  // between calls.
  thread_local btAlignedObjectArray<const btDbvtNode*> stack;
  return stack;
}

}  // namespace

bool PhysicsWorld::Impl::FillHit(const btCollisionObject* object, int childIndex,
                                 const btVector3& point, const btVector3& normal, float fraction,
                                 float length, RayHit& hit) const {
  // Resolved before anything is written, so a false return leaves hit as it was.
  const ColliderHandle c = ColliderOf(object, childIndex);
  if (c.Empty()) return false;
  hit.collider = c;
  hit.body = BodyHandleOf(colliders[c.index].body);
  hit.point = FromBt(point);
  hit.normal = FromBt(normal.normalized());
  // The length must be the one the cast's end point was built from: fraction 0.25 of a 40 m cast
  // is 10 m.
  hit.distance = fraction * length;
  return true;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           LayerMask mask, bool includeTriggers, RayHit& hit) const {
  Impl& w = *_impl;
  const Vec3 dir = direction.Normalized();
  // A direction without length gives nowhere to aim. Writing the test as !(maxDistance > 0) turns
  // away NaN as well as zero and negative distances.
  if (dir.SqrLength() == 0.0f || !Finite(origin) || !(maxDistance > 0.0f)) return false;
  // Comes before RayLength, because both the bounds and the cast read the world's present state.
  w.Flush();
  const btVector3 from = ToBt(origin);
  const float length = RayLength(*w.world, from, maxDistance);
  const btVector3 to = from + ToBt(dir) * length;
  ClosestRay cb(w, from, to, mask, includeTriggers);
  w.world->rayTest(from, to, cb);
  return cb.hasHit() && w.FillHit(cb.m_collisionObject, cb.child, cb.m_hitPointWorld,
                                  cb.m_hitNormalWorld, cb.m_closestHitFraction, length, hit);
}

void PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                              LayerMask mask, bool includeTriggers,
                              std::vector<RayHit>& hits) const {
  // Cleared ahead of the argument checks, so a refused query yields an empty list and not the
  // previous results.
  hits.clear();
  Impl& w = *_impl;
  const Vec3 dir = direction.Normalized();
  if (dir.SqrLength() == 0.0f || !Finite(origin) || !(maxDistance > 0.0f)) return;
  w.Flush();
  const btVector3 from = ToBt(origin);
  const float length = RayLength(*w.world, from, maxDistance);
  const btVector3 to = from + ToBt(dir) * length;
  AllRay cb(w, from, to, mask, includeTriggers, hits);
  w.world->rayTest(from, to, cb);
  // AllRay doesn't know the cast's length, so its fractions become metres here.
  for (RayHit& h : hits)
    h.distance *= length;
  std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) {
    // Equal distances, as where two colliders share a face, are ordered by collider index, so the
    // result doesn't depend on the order Bullet visited them.
    return a.distance != b.distance ? a.distance < b.distance : a.collider.index < b.collider.index;
  });
}

// The hit distance is how far the sphere's centre travels, while the hit point lies on the surface
// touched. A sphere of radius 0.5 sent straight at a wall 10 m away reports about 9.5 m, with the
// point at 10 m.
bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                              float maxDistance, LayerMask mask, bool includeTriggers,
                              RayHit& hit) const {
  Impl& w = *_impl;
  const Vec3 dir = direction.Normalized();
  if (dir.SqrLength() == 0.0f || !Finite(origin) || !(maxDistance > 0.0f) || !(radius > 0.0f))
    return false;
  w.Flush();
  const btVector3 from = ToBt(origin);
  const float length = RayLength(*w.world, from, maxDistance);
  const btVector3 to = from + ToBt(dir) * length;
  btSphereShape sphere(radius);
  ClosestSweep cb(w, from, to, mask, includeTriggers);
  const btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to);
  w.world->convexSweepTest(&sphere, start, end, cb);
  return cb.hasHit() && w.FillHit(cb.m_hitCollisionObject, cb.child, cb.m_hitPointWorld,
                                  cb.m_hitNormalWorld, cb.m_closestHitFraction, length, hit);
}

// Returns how many handles were written, at most out.size(). When more colliders meet the sphere
// than fit, those kept are the first ones visited, not the nearest.
size_t PhysicsWorld::OverlapSphere(const Vec3& centre, float radius, LayerMask mask,
                                   bool includeTriggers, std::span<ColliderHandle> out) const {
  Impl& w = *_impl;
  // An infinite radius is refused as well, as the box built from it below would have no finite
  // corners.
  if (out.empty() || !Finite(centre) || !(radius > 0.0f) || !std::isfinite(radius)) return 0;
  w.Flush();
  const btVector3 c = ToBt(centre), reach(radius, radius, radius);
  // The box reaches past the sphere at its corners. With radius 1, a small object at (0.9, 0.9,
  // 0.9) from the centre is inside the box but 1.56 away, so Process rejects it.
  const btDbvtVolume box = btDbvtVolume::FromMM(c - reach, c + reach);
  OverlapGather cb(w, c, radius, mask, includeTriggers, out);
  // The world is built on a dynamic-tree broadphase: its two trees hold moving and
  // resting objects.
  auto& broadphase = static_cast<btDbvtBroadphase&>(*w.broadphase);
  btAlignedObjectArray<const btDbvtNode*>& stack = TreeWalkStack();
  // Both trees feed the same gatherer, so count and the check for repeats carry over from one to
  // the next.
  for (btDbvt& tree : broadphase.m_sets)
    tree.collideTVNoStackAlloc(tree.m_root, box, stack, cb);
  // Bullet's visiting order follows its trees; sort so that callers see a stable order.
  std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(cb.count),
            [](const ColliderHandle& a, const ColliderHandle& b) { return a.index < b.index; });
  return cb.count;
}

}  // namespace engine::physics
