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

void PhysicsWorld::Impl::NoteBeforeStep(const BodySlot& b, btRigidBody& rb, PreStep& p) {
  // A sleeping body stands still (Bullet stops it when it falls asleep; any push wakes it);
  // kinematic bodies keep whatever velocity they were given.
  if (!rb.isActive() && !rb.isKinematicObject()) {
    p.velocity.setZero();
    p.angular.setZero();
    return;
  }
  p.velocity = rb.getLinearVelocity();
  p.angular = rb.getAngularVelocity();
  p.centre = rb.getCenterOfMassPosition();
  if (rb.isKinematicObject() || !rb.isActive()) return;
  // Bullet gives a new gravity only to awake bodies; one that wakes later takes it here.
  if (b.desc.useGravity && rb.getGravity() != gravity) rb.setGravity(gravity);
}

void PhysicsWorld::Impl::NoteTouchedBeforeStep() {
  for (const uint32_t index : touchedBodies) {
    if (index < bodyInWorld.size() && bodyInWorld[index])
      NoteBeforeStep(bodies[index], *bodyInWorld[index], pre[index]);
  }
  touchedBodies.clear();
}

void PhysicsWorld::Impl::SettleAfterStep(float dt) {
  // Nothing changes a body between this pass and the next step but calls that touch it, so
  // what the next step begins with is noted here, in the same walk (into preNext: this
  // step's impacts are still to be measured against pre).
  const size_t count = bodies.size();
  for (size_t i = 1; i < count; ++i) {
    if (i + 2 * kPrefetchAhead < count) PrefetchActivation(bodyInWorld[i + 2 * kPrefetchAhead]);
    if (i + kPrefetchAhead < count) PrefetchMotion(bodyInWorld[i + kPrefetchAhead]);
    btRigidBody* const object = bodyInWorld[i];
    if (!object) {
      bodyFrozen[i] = 0;
      bodyRested[i] = 0;
      continue;
    }
    btRigidBody& rb = *object;
    const auto index = static_cast<uint32_t>(i);
    const bool active = rb.isActive();
    // Asleep before the step and after it, and nothing changed on it in between.
    bodyFrozen[i] = !active && bodyRested[i] && bodyTouched[i] != stepSerial ? 1 : 0;
    if (!active && !rb.isKinematicObject()) {
      preNext[i].velocity.setZero();
      preNext[i].angular.setZero();
      bodyRested[i] = 1;
      continue;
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
      NoteBeforeStep(b, rb, preNext[i]);
      bodyRested[i] = rb.isActive() ? 0 : 1;
      continue;
    }
    // The cap on spin holds after the step (the solve may have gone past it).
    const btVector3 av = rb.getAngularVelocity();
    const float len = av.length();
    if (len > b.desc.maxAngularVelocity && len > 0.0f) {
      rb.setAngularVelocity(av * (b.desc.maxAngularVelocity / len));
    }
    moved.push_back({index, b.generation});
    BodyPose& pose = movedPoses.emplace_back();
    ObjectPose(b, pose.position, pose.rotation);
    movedUsers.push_back(bodyUser[i]);
    NoteBeforeStep(b, rb, preNext[i]);
    bodyRested[i] = active ? 0 : 1;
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
