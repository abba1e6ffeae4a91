/*
 * Steers Bullet's two continuous-collision passes for marked bodies by changing each body's own
 * filter mask or motion threshold just before the base class call and putting it back straight
 * after. Both passes walk the same list of slot indices twice, once to save and change, once to
 * restore, matching entries by position. With no marks, they go straight to the base class.
 */
#include "engine/physics/bullet_crowd_sweeps.h"

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {

namespace {

// What the contacts-ahead sweep of a marked body may meet: static colliders, kinematic and
// held bodies (Bullet's sweep tests the body's own group and mask).
constexpr int kStaticAndKinematic =
    btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter;

// Indices can outlast their bodies, so this is asked before the handle is used, in both the saving
// and the restoring loop.
bool Marked(const BodySlot& b) {
  return b.used && b.sweepStaticOnly && b.inWorld && b.rb && b.rb->getBroadphaseHandle();
}

}  // namespace

CrowdSweepWorld::CrowdSweepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                 btConstraintSolver* solver,
                                 btCollisionConfiguration* configuration,
                                 std::vector<BodySlot>& bodies, std::vector<uint32_t>& marked)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
      _bodies(bodies),
      _marked(marked) {
  _savedMasks.reserve(512);
  _savedThresholds.reserve(512);
}

void CrowdSweepWorld::createPredictiveContacts(btScalar timeStep) {
  if (_marked.empty()) {
    btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    return;
  }
  // The broadphase has made this step's pairs already: the masks only steer the sweeps here.
  _savedMasks.clear();
  for (const uint32_t index : _marked) {
    BodySlot& b = _bodies[index];
    if (!Marked(b)) {
      // The placeholder keeps saved masks in step with the list; restoring skips this entry.
      _savedMasks.push_back(0);
      continue;
    }
    btBroadphaseProxy* proxy = b.rb->getBroadphaseHandle();
    _savedMasks.push_back(proxy->m_collisionFilterMask);
    // Narrows only: a mask of 7 becomes 6, while one without the static bit stays without it.
    proxy->m_collisionFilterMask &= kStaticAndKinematic;
  }
  btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
  for (size_t i = 0; i < _marked.size(); ++i) {
    BodySlot& b = _bodies[_marked[i]];
    if (Marked(b)) b.rb->getBroadphaseHandle()->m_collisionFilterMask = _savedMasks[i];
  }
}

void CrowdSweepWorld::integrateTransforms(btScalar timeStep) {
  if (_marked.empty()) {
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    return;
  }
  _savedThresholds.clear();
  for (const uint32_t index : _marked) {
    BodySlot& b = _bodies[index];
    if (!Marked(b)) {
      _savedThresholds.push_back(0);
      continue;
    }
    _savedThresholds.push_back(b.rb->getCcdMotionThreshold());
    // Bullet reads a zero threshold as no continuous collision for the body, so it is set only
    // here: during the predictive pass it would stop that sweep too.
    b.rb->setCcdMotionThreshold(0);  // no clamp
  }
  btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  for (size_t i = 0; i < _marked.size(); ++i) {
    BodySlot& b = _bodies[_marked[i]];
    if (Marked(b)) b.rb->setCcdMotionThreshold(_savedThresholds[i]);
  }
}

bool PhysicsWorld::SetSweepStaticOnly(BodyHandle body, bool on) {
  Impl& w = *_impl;
  BodySlot* b = w.Body(body);
  // False means nothing changed: an unknown body or a repeated setting.
  if (!b || b->sweepStaticOnly == on) return false;
  b->sweepStaticOnly = on;
  std::vector<uint32_t>& marked = w.staticSweepBodies;
  if (marked.capacity() == 0) marked.reserve(512);  // a room's worth, so pulses do not grow it
  // An index listed twice would save 7, then the narrowed 6, and restoring in that order would
  // leave 6.
  const auto at = std::find(marked.begin(), marked.end(), body.index);
  if (on && at == marked.end()) marked.push_back(body.index);
  if (!on && at != marked.end()) marked.erase(at);
  return true;
}

bool PhysicsWorld::SweepsStaticOnly(BodyHandle body) const {
  const BodySlot* b = _impl->Body(body);
  return b && b->sweepStaticOnly;
}

}  // namespace engine::physics
