/*
 * Takes an arrow from launch to its resting place. Initialisation schedules one space check; the
 * first collision outside space turns on gravity, leans the arrow into view, pins it with a joint
 * and passes the impact speed on as damage. The lean must come before the joint, which holds the
 * arrow in the pose it finds.
 */
#include "weapons/arrow.h"

#include "destruction/breakable.h"
#include "destruction/destroyable.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "weapons/arrow_stuck_pose.h"

namespace Brakkon {

void Arrow::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  Projectile::OnInitialiseWeapon(hit);
  StartRoutine(_CheckIfInSpaceLater());
}

engine::Routine Arrow::_CheckIfInSpaceLater() {
  co_await engine::WaitSeconds(kSpaceCheckDelay);
  CheckIfInSpace();
}

void Arrow::CheckIfInSpace() {
  if (InSpace) StartTimedRemovalOnce();
}

void Arrow::OnCollisionEnter(const engine::Collision& collision) {
  // Tested before `impact`, so even an arrow that has already struck something starts its removal
  // on a contact in space.
  if (InSpace) {
    StartTimedRemovalOnce();
    return;
  }
  if (impact) return;
  // Set at once, so later contacts add no second joint and deal no second damage.
  impact = true;
  if (engine::RigidBody* body = rb.Get()) {
    body->useGravity = true;
    body->WakeUp();
  }

  engine::SceneObject& struck = *collision.gameObject;
  // This skips only the pinning; the damage below still applies.
  if (struck.IsActiveInHierarchy() && struck.GetLayer() != kNoStickLayer) {
    LeanIntoView(collision);
    // Without a body on the other side the joint holds the arrow to the world where it is.
    auto* joint = GetSceneObject().AddComponent<engine::FixedJoint>();
    joint->connectedBody = collision.rigidbody;
    joint->breakForce = kJointBreakForce;
    joint->breakTorque = kJointBreakTorque;
  }

  // Taken from the collision, since LeanIntoView may already have stopped the body.
  const float speed = collision.relativeVelocity.Length();
  if (struck.GetLayer() == Breakable::breakableObjectLayer) {
    if (Breakable* breakable = StruckBreakable(collision)) breakable->Break(speed);
  } else if (struck.GetLayer() == Destroyable::destroyableObjectLayer) {
    if (Destroyable* destroyable = StruckDestroyable(collision))
      destroyable->ApplyDamage(FirstContactPoint(collision), speed);
  }
}

void Arrow::LeanIntoView(const engine::Collision& collision) {
  const engine::Camera* camera = engine::Camera::Main();
  engine::RigidBody* body = rb.Get();
  // Lacking any of these, the arrow is pinned in the pose it arrived in.
  if (!camera || !body || collision.ContactCount() == 0) return;
  const engine::ContactPoint& contact = collision.GetContact(0);
  const engine::Transform& t = GetTransform();
  // The point is the front end of the shaft's collider, where it met the surface.
  float pointZ = 0;
  // With centre z 0 and height 1 the point lies at 0.5; without a capsule it stays 0 and the arrow
  // turns about its own origin.
  if (const auto* shaft = GetComponent<engine::CapsuleCollider>())
    pointZ = shaft->center.z + shaft->height * 0.5f;
  const ArrowPose pose = StuckArrowPose({t.GetPosition(), t.GetRotation()}, pointZ, contact.point,
                                        contact.normal, camera->GetTransform().GetPosition());
  // Still at the new pose, so the joint takes it as it is.
  body->SetVelocity({});
  body->SetAngularVelocity({});
  body->SetPosition(pose.position);
  body->SetRotation(pose.rotation);
}

}  // namespace Brakkon
