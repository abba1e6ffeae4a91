#pragma once
// BreakableCharacterJoints: on a character's root, gives every character joint of the
// hierarchy these strengths when created, so the dummy can lose limbs from the start.

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace Brakkon {

class BreakableCharacterJoints : public engine::Component {
  BRAKKON_COMPONENT(BreakableCharacterJoints)

 public:
  /// N.
  float breakForce = 50;
  /// N·m.
  float breakTorque = 50;

  template <class F>
  static void DeclareFields(F& f) {
    f("breakForce", &BreakableCharacterJoints::breakForce);
    f("breakTorque", &BreakableCharacterJoints::breakTorque);
  }

  void Awake() override;
};

}  // namespace Brakkon
