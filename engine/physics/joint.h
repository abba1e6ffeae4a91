#pragma once
// The base of joints. A joint ties the rigid body on its own object to `connectedBody`, or
// to a fixed point of the world when that is empty. `anchor` is in the object's local
// space; `connectedAnchor` in the connected body's local space (world space without one)
// and is worked out from `anchor` when the joint is built if
// `autoConfigureConnectedAnchor` is set. The joint is built at the next physics step, so
// fields set right after AddComponent are used.
//
// A joint breaks when the force it carries reaches `breakForce` (N) or its torque reaches
// `breakTorque` (N·m): OnJointBreak(force) is called on the object's components and the
// joint component is destroyed.

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

class PhysicsSystem;

class Joint : public Component {
  BRAKKON_COMPONENT(Joint)

 public:
  Ref<RigidBody> connectedBody;
  Vec3 anchor;
  Vec3 connectedAnchor;
  bool autoConfigureConnectedAnchor = true;
  float breakForce = kInfinity;
  float breakTorque = kInfinity;

  template <class F>
  static void DeclareFields(F& f) {
    f("connectedBody", &Joint::connectedBody);
    f("anchor", &Joint::anchor);
    f("connectedAnchor", &Joint::connectedAnchor);
    f("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor);
    f("breakForce", &Joint::breakForce);
    f("breakTorque", &Joint::breakTorque);
  }

  /// True once it has broken (the component goes at the end of the frame).
  bool IsBroken() const { return _broken; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  /// Fills in the kind-specific part of the description.
  virtual void Describe(physics::JointDesc& desc) const = 0;

 private:
  friend class PhysicsSystem;

  PhysicsSystem* _system = nullptr;
  physics::JointHandle _handle;
  physics::BodyHandle _bodyHandle, _connectedHandle;
  ObjectId _connectedId;
  physics::JointDesc _applied;
  bool _broken = false;
  bool _warnedNoBody = false;
  int32_t _slot = -1;
};

}  // namespace engine
