// How bodies come to rest: kinematic bodies that stand still sleep (Bullet wakes everything
// touching an awake kinematic body on every step, so one idle dummy or pane beside the
// furniture kept the whole room creeping), small pieces fall asleep sooner once slow, and
// what friction holds stays where it is (friction anchors on dynamic bodies, set where the
// body is built).

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {

namespace {

// A piece this small (bounding radius, m) is debris: a shard, a splinter, a chip.
constexpr float kSmallPieceRadius = 0.15f;
// Once slow, small pieces count their still time this much faster, so that they sleep after
// about half a second instead of Bullet's two.
constexpr float kSmallPieceSleepHaste = 3.0f;

// An anchored point is kept while the solver's friction on it stays inside the friction
// cone. A trigger's points carry no impulse, so they would be kept as first found until
// they drift out of range and the pair, for a step, has no point at all: an object moving
// inside a trigger would leave and re-enter it over and over. Trigger pairs are collided
// without anchors.
void CollideKeepingTriggersUnanchored(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const int f0 = o0->getCollisionFlags(), f1 = o1->getCollisionFlags();
  constexpr int kAnchor = btCollisionObject::CF_HAS_FRICTION_ANCHOR;
  if (!((f0 | f1) & btCollisionObject::CF_NO_CONTACT_RESPONSE) || !((f0 | f1) & kAnchor)) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    return;
  }
  o0->setCollisionFlags(f0 & ~kAnchor);
  o1->setCollisionFlags(f1 & ~kAnchor);
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  o0->setCollisionFlags(f0);
  o1->setCollisionFlags(f1);
}

}  // namespace

void PhysicsWorld::Impl::CountTriggers(int change) {
  const bool had = triggerObjects > 0;
  triggerObjects += change;
  // Without triggers every pair goes straight to Bullet's own collision call.
  if (had != (triggerObjects > 0)) {
    dispatcher->setNearCallback(triggerObjects > 0 ? CollideKeepingTriggersUnanchored
                                                   : btCollisionDispatcher::defaultNearCallback);
  }
}

void PhysicsWorld::Impl::WakeKinematic(BodySlot& b) {
  b.kinematicMoved = true;
  if (b.inWorld && b.rb->getActivationState() != DISABLE_DEACTIVATION)
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::PrefetchActivation(const btRigidBody* rb) {
  // Bullet keeps a collision object's flags and activation state together, about 224 bytes
  // in; a sleeping body is passed over once they are read.
  if (rb) Prefetch(reinterpret_cast<const char*>(rb) + 224);
}

void PhysicsWorld::Impl::PrefetchMotion(const btRigidBody* rb) {
  // Asked for after PrefetchActivation, once the state is likely in: the pose and the
  // velocities of a body that moves.
  if (!rb || !rb->isActive()) return;
  PrefetchBytes(rb, 320);
  Prefetch(&rb->getLinearVelocity());
}

void PhysicsWorld::Impl::SettleAfterStep(float dt) {
  const size_t count = bodies.size();
  for (size_t i = 1; i < count; ++i) {
    if (i + 2 * kPrefetchAhead < count) PrefetchActivation(bodyInWorld[i + 2 * kPrefetchAhead]);
    if (i + kPrefetchAhead < count) PrefetchMotion(bodyInWorld[i + kPrefetchAhead]);
    btRigidBody* const object = bodyInWorld[i];
    if (!object) continue;
    btRigidBody& rb = *object;
    if (!rb.isActive()) {
      // Asleep before the step and still (bodyFrozen holds the first half).
      if (!rb.isKinematicObject()) continue;
    } else {
      bodyFrozen[i] = 0;
    }
    BodySlot& b = bodies[i];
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
    // The cap on spin holds after the step (the solve may have gone past it).
    const btVector3 av = rb.getAngularVelocity();
    const float len = av.length();
    if (len > b.desc.maxAngularVelocity && len > 0.0f) {
      rb.setAngularVelocity(av * (b.desc.maxAngularVelocity / len));
    }
    moved.push_back({static_cast<uint32_t>(i), b.generation});
    BodyPose& pose = movedPoses.emplace_back();
    ObjectPose(b, pose.position, pose.rotation);
    if (b.radius > kSmallPieceRadius || b.radius <= 0.0f) continue;
    const float linear = rb.getLinearSleepingThreshold();
    const float angular = rb.getAngularSleepingThreshold();
    if (rb.getLinearVelocity().length2() < linear * linear &&
        rb.getAngularVelocity().length2() < angular * angular) {
      rb.setDeactivationTime(rb.getDeactivationTime() + dt * kSmallPieceSleepHaste);
    }
  }
}

}  // namespace engine::physics
