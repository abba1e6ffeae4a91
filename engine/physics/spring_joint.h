#pragma once
// Pulls the two anchors together like a spring once their distance leaves
// [minDistance, maxDistance] (m): `spring` in N/m, `damper` in N·s/m.

#include "engine/physics/joint.h"

namespace engine {

class SpringJoint : public Joint {
  BRAKKON_COMPONENT(SpringJoint)

 public:
  float spring = 10.0f;
  float damper = 0.2f;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;

  template <class F>
  static void DeclareFields(F& f) {
    Joint::DeclareFields(f);
    f("spring", &SpringJoint::spring);
    f("damper", &SpringJoint::damper);
    f("minDistance", &SpringJoint::minDistance);
    f("maxDistance", &SpringJoint::maxDistance);
  }

 protected:
  void Describe(physics::JointDesc& desc) const override {
    desc.kind = physics::JointKind::Spring;
    desc.spring = spring;
    desc.damper = damper;
    desc.minDistance = minDistance;
    desc.maxDistance = maxDistance;
  }
};

}  // namespace engine
