#pragma once
// Private to the physics module. The dynamics world with one change to continuous collision:
// bodies marked to sweep against static geometry only (PhysicsWorld::SetSweepStaticOnly: a
// crowd pulled together, where the sweeps through each other cost most and show nothing)
// take one sweep a step, the one that makes contacts ahead, and it sees only static colliders
// and kinematic or held bodies. The clamp after the solve, a second sweep, is left out for them.

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::physics {

struct BodySlot;

ATTRIBUTE_ALIGNED16(class)
CrowdSweepWorld : public btDiscreteDynamicsWorld {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();
  CrowdSweepWorld(btDispatcher * dispatcher, btBroadphaseInterface * broadphase,
                  btConstraintSolver * solver, btCollisionConfiguration * configuration,
                  std::vector<BodySlot> & bodies, std::vector<uint32_t> & marked);

 protected:
  void createPredictiveContacts(btScalar timeStep) override;
  void integrateTransforms(btScalar timeStep) override;

 private:
  std::vector<BodySlot>& _bodies;
  /// Body slots that may be marked (each at most once; stale ones are passed over).
  std::vector<uint32_t>& _marked;
  std::vector<int> _savedMasks;
  std::vector<btScalar> _savedThresholds;
};

}  // namespace engine::physics
