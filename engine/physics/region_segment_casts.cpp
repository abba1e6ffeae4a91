#include "engine/physics/region_segment_casts.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"

namespace engine {

RegionSegmentCasts::RegionSegmentCasts() {
  // The furnished room holds fewer objects than this, bodies and static colliders together,
  // so Gather below never has to grow it there.
  constexpr size_t kRoomForColliders = 1024;
  _nearby.entries.reserve(kRoomForColliders);
}

void RegionSegmentCasts::Gather(const Vec3& lo, const Vec3& hi, LayerMask layerMask, size_t casts) {
  _nearby.entries.clear();
  _nearby.gathered = false;
  PhysicsSystem* s = PhysicsSystem::Current();
  if (!s) return;
  s->FlushPending();  // colliders enabled this frame take part
  // Room for every object of the world and as many again: a region reaching more colliders
  // than any before gathers them without allocating.
  const size_t objects = s->World().BodyCount() + s->World().ColliderCount();
  if (_nearby.entries.capacity() < objects) _nearby.entries.reserve(2 * objects);
  s->World().GatherNearby(lo, hi, layerMask, false, _nearby);
  // Ordering costs about a test of each collider a few times over; a cast saves most of
  // its tests once there are more than a handful of colliders.
  constexpr size_t kFewColliders = 8, kFewCasts = 8;
  if (_nearby.entries.size() > kFewColliders && casts > kFewCasts)
    physics::PhysicsWorld::SortNearby(_nearby);
}

bool RegionSegmentCasts::Cast(const Vec3& from, const Vec3& to, RaycastHit& hit) const {
  hit = RaycastHit{};
  PhysicsSystem* s = PhysicsSystem::Current();
  if (!s || !_nearby.gathered) return false;
  physics::RayHit h;
  if (!s->World().SegmentCast(_nearby, from, to, h)) return false;
  hit.point = h.point;
  hit.normal = h.normal;
  hit.distance = h.distance;
  hit.collider = static_cast<Collider*>(s->World().UserOf(h.collider));
  hit.rigidbody = static_cast<RigidBody*>(s->World().UserOf(h.body));
  return !hit.Empty();
}

void RegionSegmentCasts::Forget() {
  _nearby.entries.clear();
  _nearby.gathered = false;
}

}  // namespace engine
