/*
 * Initialisation puts the body into free flight, and a contact starts a fuse and fixes the charge
 * in place, by a joint or by freezing its own body. With InSpace set, a contact leads to timed
 * removal instead.
 */
#include "weapons/throwable_sticky.h"

#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/rigid_body.h"

namespace Brakkon {

void ThrowableSticky::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  Throwable::OnInitialiseWeapon(hit);
  if (engine::RigidBody* body = rb.Get()) {
    body->useGravity = true;
    body->isKinematic = false;
    body->collisionDetectionMode = engine::CollisionDetectionMode::ContinuousDynamic;
  }
}

void ThrowableSticky::CollisionStart(const engine::Collision& collision) {
  if (InSpace) {
    StartTimedRemovalOnce();
    return;
  }
  StartRoutine(TimedExplode());
  engine::RigidBody* struckBody = collision.rigidbody;
  if (struckBody) {
    // Joints add up: each contact with a body makes a new one and leaves the earlier ones in
    // place.
    auto* joint = GetSceneObject().AddComponent<engine::FixedJoint>();
    joint->connectedBody = struckBody;
  } else if (engine::RigidBody* body = rb.Get()) {
    body->collisionDetectionMode = engine::CollisionDetectionMode::ContinuousSpeculative;
    body->isKinematic = true;
    body->useGravity = false;
  }
  // An empty "to" means that the struck collider had no body.
  engine::EventLog::Write(
      "charge_stuck",
      {{"weapon", GetSceneObject().GetName()},
       {"to", struckBody ? struckBody->GetSceneObject().GetName() : std::string_view{}}});
}

}  // namespace Brakkon
