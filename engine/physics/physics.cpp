/*
 * Static front for game code over the engine's physics system. Each call fetches the system
 * through one helper, which also flushes pending components, then asks the world and turns its
 * handles into components through their user pointers. Setters create the system when an engine
 * exists; getters and queries never do, and answer with a default or an empty result instead. The
 * list queries borrow scratch buffers owned by the system, so their raw results last only until
 * the next such query.
 */
#include "engine/physics/physics.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

// World settings may be set before any physics component exists: make the system then.
PhysicsSystem* System(bool create) {
  // May return null, even with create set when no engine exists, so each caller tests the result.
  PhysicsSystem* s = PhysicsSystem::Current();
  if (!s && create && Engine::Exists()) s = &PhysicsSystem::Of(Engine::Get());
  // Colliders enabled this frame take part in queries.
  if (s) s->FlushPending();
  return s;
}

bool HitTriggers(const PhysicsSystem& s, QueryTriggerInteraction q) {
  switch (q) {
    case QueryTriggerInteraction::Ignore:
      return false;
    case QueryTriggerInteraction::Collide:
      return true;
    case QueryTriggerInteraction::UseGlobal:
      break;
  }
  // Reached for UseGlobal, which leaves the choice to the system-wide setting.
  return s.queriesHitTriggers;
}

void Fill(const physics::PhysicsWorld& w, const physics::RayHit& h, RaycastHit& out) {
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  // The user pointers are untyped: these casts hold only if the world was given exactly a
  // Collider* and a RigidBody*.
  out.collider = static_cast<Collider*>(w.UserOf(h.collider));
  out.rigidbody = static_cast<RigidBody*>(w.UserOf(h.body));
}

}  // namespace

bool RaycastHit::Empty() const {
  return !collider;
}

Transform* RaycastHit::GetTransform() const {
  Collider* c = collider.Get();
  return c ? &c->GetTransform() : nullptr;
}

Vec3 Physics::GetGravity() {
  PhysicsSystem* s = System(false);
  // Without a system this answers with a fixed default and creates nothing; a later SetGravity
  // makes the system.
  return s ? s->World().Gravity() : Vec3{0, -9.81f, 0};
}

void Physics::SetGravity(const Vec3& gravity) {
  if (PhysicsSystem* s = System(true)) s->World().SetGravity(gravity);
}

bool Physics::GetQueriesHitTriggers() {
  PhysicsSystem* s = System(false);
  return s ? s->queriesHitTriggers : true;
}

void Physics::SetQueriesHitTriggers(bool hit) {
  if (PhysicsSystem* s = System(true)) s->queriesHitTriggers = hit;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask layerMask, QueryTriggerInteraction triggers) {
  // Cleared before anything can return, so a miss never leaves the caller with an earlier hit.
  hit = RaycastHit{};
  PhysicsSystem* s = System(false);
  if (!s) return false;
  physics::RayHit h;
  if (!s->World().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(*s, triggers), h))
    return false;
  Fill(s->World(), h, hit);
  // A hit whose handle has no collider component behind it is reported as a miss.
  return !hit.Empty();
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                      LayerMask layerMask, QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance, LayerMask layerMask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  RaycastAll(out, origin, direction, maxDistance, layerMask, triggers);
  return out;
}

void Physics::RaycastAll(std::vector<RaycastHit>& out, const Vec3& origin, const Vec3& direction,
                         float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
  out.clear();
  PhysicsSystem* s = System(false);
  if (!s) return;
  // Borrowed from the system to keep its room between calls; the hits are copied out before
  // returning.
  std::vector<physics::RayHit>& hits = s->RayScratch();
  s->World().RaycastAll(origin, direction, maxDistance, layerMask, HitTriggers(*s, triggers), hits);
  out.resize(hits.size());
  for (size_t i = 0; i < hits.size(); ++i)
    Fill(s->World(), hits[i], out[i]);
}

bool Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                         float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
  hit = RaycastHit{};
  PhysicsSystem* s = System(false);
  if (!s) return false;
  physics::RayHit h;
  if (!s->World().SphereCast(origin, radius, direction, maxDistance, layerMask,
                             HitTriggers(*s, triggers), h))
    return false;
  Fill(s->World(), h, hit);
  return !hit.Empty();
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& centre, float radius, LayerMask layerMask,
                                              QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  PhysicsSystem* s = System(false);
  if (!s) return out;
  std::vector<physics::ColliderHandle>& scratch = s->OverlapScratch();
  // Grow until everything fits (the world stops at the buffer's size).
  size_t capacity = std::max<size_t>(scratch.capacity(), 64);
  // A completely full buffer may have cut the list short, so only a count below the capacity is
  // accepted. With 100 colliders and room for 64, the first pass fills all 64, the room doubles to
  // 128, and the second pass returns 100.
  for (;;) {
    scratch.resize(capacity);
    const size_t n =
        s->World().OverlapSphere(centre, radius, layerMask, HitTriggers(*s, triggers), scratch);
    if (n < capacity) {
      out.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        // Handles without a component are skipped, so the list can be shorter than n.
        if (auto* c = static_cast<Collider*>(s->World().UserOf(scratch[i]))) out.push_back(c);
      }
      return out;
    }
    capacity *= 2;
  }
}

int Physics::OverlapSphereNonAlloc(const Vec3& centre, float radius, std::span<Collider*> results,
                                   LayerMask layerMask, QueryTriggerInteraction triggers) {
  PhysicsSystem* s = System(false);
  if (!s || results.empty()) return 0;
  std::vector<physics::ColliderHandle>& scratch = s->OverlapScratch();
  // No more colliders meet the sphere than the world holds: the scratch, made at the start
  // with room for a furnished room's, grows only in a larger world, never for a caller's
  // larger buffer alone.
  const size_t most =
      std::min(results.size(), std::max(scratch.capacity(), s->World().ColliderCount()));
  // For a caller's buffer of 1000, a scratch capacity of 256 and 40 colliders in the world, most
  // is 256 and nothing is allocated. The scratch is never shrunk here, as an earlier query may
  // have left it larger.
  if (scratch.size() < most) scratch.resize(most);
  // Limits the world to most entries even when the scratch is longer, so the writes below stay
  // within results.
  const std::span<physics::ColliderHandle> handles(scratch.data(), most);
  const size_t n =
      s->World().OverlapSphere(centre, radius, layerMask, HitTriggers(*s, triggers), handles);
  int count = 0;
  for (size_t i = 0; i < n; ++i) {
    // count advances only for handles with a component, which packs the results without gaps;
    // entries past the returned count keep their old values.
    if (auto* c = static_cast<Collider*>(s->World().UserOf(handles[i])))
      results[static_cast<size_t>(count++)] = c;
  }
  return count;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (PhysicsSystem* s = System(true)) s->World().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  PhysicsSystem* s = System(false);
  // With no system no pair has been set to be ignored, so the answer is false.
  return s && s->World().GetIgnoreLayerCollision(layerA, layerB);
}

void Physics::SyncTransforms() {
  // No system means no physics component has registered, so there is nothing to push and none is
  // created.
  if (PhysicsSystem* s = System(false)) s->SyncTransforms();
}

}  // namespace engine
