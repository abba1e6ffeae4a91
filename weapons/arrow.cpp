#include "weapons/arrow.h"

#include "destruction/breakable.h"
#include "destruction/destroyable.h"
#include "engine/core/scene_object.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/rigid_body.h"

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
  if (InSpace) {
    StartTimedRemovalOnce();
    return;
  }
  if (impact) return;
  impact = true;
  if (engine::RigidBody* body = rb.Get()) {
    body->useGravity = true;
    body->WakeUp();
  }

  engine::SceneObject& struck = *collision.gameObject;
  if (struck.IsActiveInHierarchy() && struck.GetLayer() != kNoStickLayer) {
    // Without a body on the other side the joint holds the arrow to the world where it is.
    auto* joint = GetSceneObject().AddComponent<engine::FixedJoint>();
    joint->connectedBody = collision.rigidbody;
    joint->breakForce = kJointBreakForce;
    joint->breakTorque = kJointBreakTorque;
  }

  const float speed = collision.relativeVelocity.Length();
  if (struck.GetLayer() == Breakable::breakableObjectLayer) {
    if (Breakable* breakable = StruckBreakable(collision)) breakable->Break(speed);
  } else if (struck.GetLayer() == Destroyable::destroyableObjectLayer) {
    if (Destroyable* destroyable = StruckDestroyable(collision))
      destroyable->ApplyDamage(FirstContactPoint(collision), speed);
  }
}

}  // namespace Brakkon
