#pragma once
// The drone's flight rules as plain arithmetic, shared by the drone, its rotors and the tests.
// Gravity is the vertical value GravityController publishes (negative: down, as usual).

#include <algorithm>
#include <cmath>

namespace Brakkon::drone_flight {

/// Below this magnitude gravity counts as none: the rotors then push in proportion to the
/// throttle offset instead of carrying a weight.
inline constexpr float kWeightlessGravity = 0.1f;

inline bool Weightless(float gravity) {
  return std::fabs(gravity) <= kWeightlessGravity;
}

/// The throttle the stick asks for: pushing the stick up climbs whichever way gravity points.
inline float ThrottleInput(float stickY, float gravity) {
  return gravity < 0 ? stickY : -stickY;
}

/// Upward force (N) of one of four rotors at `throttle` (1 hovers) carrying `mass` kg.
inline float RotorLift(float throttle, float gravity, float mass) {
  if (Weightless(gravity)) return (throttle - 1) * -2.5f;
  return throttle * (gravity * mass * -0.25f);
}

/// Health a rotor loses to one hit at `impactSpeed` m/s during a frame of `dt` seconds.
inline float HitDamage(float dt, float impactSpeed) {
  return std::max(0.05f, dt * std::fabs(impactSpeed) * 2);
}

/// One step of easing a velocity component towards `target` by the step's share `dt`.
inline float Ease(float value, float target, float dt) {
  return value + (target - value) * std::clamp(dt, 0.0f, 1.0f);
}

}  // namespace Brakkon::drone_flight
