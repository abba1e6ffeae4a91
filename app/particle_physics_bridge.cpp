/*
 * Answers the particle systems' collision and gravity queries from the 3D physics world. While it
 * exists it is registered as their one physics provider. A batch of casts can be bracketed by
 * BeginSegmentCasts and EndSegmentCasts, and casts with the batch's layer mask are then answered
 * from the gathered region instead of by a world raycast.
 */
#include "app/particle_physics_bridge.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"

namespace Brakkon::app {

ParticlePhysicsBridge::ParticlePhysicsBridge() {
  engine::ParticleSystem::SetPhysics(this);
}

ParticlePhysicsBridge::~ParticlePhysicsBridge() {
  engine::ParticleSystem::SetPhysics(nullptr);
}

bool ParticlePhysicsBridge::SegmentCast(const engine::Vec3& from, const engine::Vec3& to,
                                        uint32_t layerMask, engine::ParticleHit& hit) {
  const engine::Vec3 d = to - from;
  const float length = d.Length();
  // A segment of no length has no direction, and d / length would divide by zero. It counts as a
  // miss and leaves hit untouched.
  if (length <= 0) return false;
  engine::RaycastHit h;
  // The region was gathered for one mask only, so a cast with a different mask goes to the full
  // raycast even during a batch. Whether the segment lies inside the gathered box is not checked
  // here.
  if (_inRegion && layerMask == _regionMask) {
    if (!_region.Cast(from, to, h)) return false;
  } else if (!engine::Physics::Raycast(from, d / length, h, length, layerMask,
                                       engine::QueryTriggerInteraction::Ignore))
    return false;
  hit.point = h.point;
  hit.normal = h.normal;
  hit.object = h.collider ? &h.collider->GetSceneObject() : nullptr;
  return true;
}

void ParticlePhysicsBridge::BeginSegmentCasts(const engine::Vec3& lo, const engine::Vec3& hi,
                                              uint32_t layerMask, size_t segments) {
  _region.Gather(lo, hi, layerMask, segments);
  _regionMask = layerMask;
  _inRegion = true;
}

void ParticlePhysicsBridge::EndSegmentCasts() {
  _region.Forget();
  // Later casts go to the world again. _regionMask keeps its old value, which has no effect while
  // this flag is false.
  _inRegion = false;
}

engine::Vec3 ParticlePhysicsBridge::Gravity() const {
  return engine::Physics::GetGravity();
}

}  // namespace Brakkon::app
