#pragma once
// A hologram that flickers while something passes through its trigger: the flicker builds
// up while an object is inside and fades once it has left. The flicker is the global shader
// float "_Disturb", shared by every hologram material.

#include "engine/core/component.h"

namespace Brakkon {

class Hologram : public engine::Component {
  BRAKKON_COMPONENT(Hologram)

 public:
  float maxDisturbedValue = 1.0f;
  /// How fast the flicker builds up (per second, as a lerp rate).
  float disturbUpSpeed = 2.0f;
  /// How fast it fades (per second).
  float disturbDownSpeed = 0.5f;

  /// Something was in the trigger during this frame's physics.
  bool objectDetected = false;
  float currentDisturb = 0.0f;

  /// Sets the global shader float "_Disturb".
  static void Disturb(float value);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  /// Detection is renewed by each frame's physics.
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  template <class F>
  static void DeclareFields(F& f) {
    f("maxDisturbedValue", &Hologram::maxDisturbedValue);
    f("disturbUpSpeed", &Hologram::disturbUpSpeed);
    f("disturbDownSpeed", &Hologram::disturbDownSpeed);
  }
};

}  // namespace Brakkon
