#pragma once
// A ball-and-socket joint with limits, for ragdoll limbs: twist about `axis` and swing
// about `swingAxis` (swing 1) and the axis across both (swing 2), all in degrees, in the
// object's local frame. The twist range is symmetric: the larger of the two twist limits
// is used on both sides.

#include "engine/physics/joint.h"

namespace engine {

class CharacterJoint : public Joint {
  BRAKKON_COMPONENT(CharacterJoint)

 public:
  Vec3 axis{1, 0, 0};
  Vec3 swingAxis{0, 1, 0};
  float lowTwistLimit = -20.0f;
  float highTwistLimit = 70.0f;
  float swing1Limit = 40.0f;
  float swing2Limit = 40.0f;

  template <class F>
  static void DeclareFields(F& f) {
    Joint::DeclareFields(f);
    f("axis", &CharacterJoint::axis);
    f("swingAxis", &CharacterJoint::swingAxis);
    f("lowTwistLimit", &CharacterJoint::lowTwistLimit);
    f("highTwistLimit", &CharacterJoint::highTwistLimit);
    f("swing1Limit", &CharacterJoint::swing1Limit);
    f("swing2Limit", &CharacterJoint::swing2Limit);
  }

 protected:
  void Describe(physics::JointDesc& desc) const override {
    desc.kind = physics::JointKind::Character;
    desc.axis = axis;
    desc.swingAxis = swingAxis;
    desc.lowTwistLimit = lowTwistLimit;
    desc.highTwistLimit = highTwistLimit;
    desc.swing1Limit = swing1Limit;
    desc.swing2Limit = swing2Limit;
  }
};

}  // namespace engine
