// Bodies held still: taken out of the simulation where they are, so that a crowd of them (a
// heap packed round a pull) costs the step only the contacts of what still moves against it.
// A held body keeps its shape and settings; it is a kinematic body at rest to Bullet: no mass,
// asleep, paired as kinematic bodies are (never with static colliders, other kinematic or held
// bodies), so it neither wakes what touches it nor joins the island of what rests on it.

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {

bool PhysicsWorld::Hold(BodyHandle body) {
  Impl& w = *_impl;
  w.Flush();  // a body built or changed this frame is built first
  BodySlot* b = w.Body(body);
  if (!b || b->held || !b->inWorld || b->desc.isKinematic || b->childColliders.empty() ||
      !b->joints.empty())
    return false;
  btRigidBody& rb = *b->rb;
  w.RemoveBodyFromWorld(*b);
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  rb.setMassProps(0.0f, btVector3(0, 0, 0));
  rb.updateInertiaTensor();
  rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  b->held = true;
  w.AddBodyToWorld(*b);
  rb.forceActivationState(ISLAND_SLEEPING);
  return true;
}

void PhysicsWorld::Impl::LetGoIfHeld(uint32_t index) {
  BodySlot& b = bodies[index];
  if (!b.held) return;
  // The rebuild makes it dynamic from its settings (and clears `held`); a body that was
  // kinematic to Bullet comes out of it awake.
  RebuildBody(index);
}

void PhysicsWorld::LetGo(BodyHandle body) {
  if (_impl->Body(body)) _impl->LetGoIfHeld(body.index);
}

bool PhysicsWorld::IsHeld(BodyHandle body) const {
  const BodySlot* b = _impl->Body(body);
  return b && b->held;
}

}  // namespace engine::physics
