// How bodies come to rest: kinematic bodies that stand still sleep (Bullet wakes everything
// touching an awake kinematic body on every step, so one idle dummy or pane beside the
// furniture kept the whole room creeping), and small pieces fall asleep sooner once slow.

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {

namespace {

// A piece this small (bounding radius, m) is debris: a shard, a splinter, a chip.
constexpr float kSmallPieceRadius = 0.15f;
// Once slow, small pieces count their still time this much faster, so that they sleep after
// about half a second instead of Bullet's two.
constexpr float kSmallPieceSleepHaste = 3.0f;

}  // namespace

void PhysicsWorld::Impl::WakeKinematic(BodySlot& b) {
  b.kinematicMoved = true;
  if (b.inWorld && b.rb->getActivationState() != DISABLE_DEACTIVATION)
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::SettleAfterStep(float dt) {
  for (size_t i = 1; i < bodies.size(); ++i) {
    BodySlot& b = bodies[i];
    if (!b.used || !b.inWorld) continue;
    btRigidBody& rb = *b.rb;
    if (b.desc.isKinematic) {
      // Not moved since the last step: at rest until it is moved again.
      if (!b.kinematicMoved && rb.getActivationState() != ISLAND_SLEEPING) {
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.forceActivationState(ISLAND_SLEEPING);
      }
      b.kinematicMoved = false;
      continue;
    }
    if (b.radius > kSmallPieceRadius || b.radius <= 0.0f || !rb.isActive()) continue;
    const float linear = rb.getLinearSleepingThreshold();
    const float angular = rb.getAngularSleepingThreshold();
    if (rb.getLinearVelocity().length2() < linear * linear &&
        rb.getAngularVelocity().length2() < angular * angular) {
      rb.setDeactivationTime(rb.getDeactivationTime() + dt * kSmallPieceSleepHaste);
    }
  }
}

}  // namespace engine::physics
