#pragma once
// Holds its body rigidly to the connected body (or the world) in their current relative
// placement.

#include "engine/physics/joint.h"

namespace engine {

class FixedJoint : public Joint {
  BRAKKON_COMPONENT(FixedJoint)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    Joint::DeclareFields(f);
  }

 protected:
  void Describe(physics::JointDesc& desc) const override { desc.kind = physics::JointKind::Fixed; }
};

}  // namespace engine
