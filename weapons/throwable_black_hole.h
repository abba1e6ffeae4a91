#pragma once
// ThrowableBlackHole: lands, freezes where it first touched something (no further contacts),
// opens with its effect and sound, and after ThrowableData::TimeToRemove seconds pulls
// everything within Radius towards itself every kPulseInterval seconds: each body gets an
// acceleration of Force (m/s², whatever its mass) towards the centre and dummies fall as
// ragdolls. Within kCoreRadius of the centre the pull eases off and no body keeps more than
// kCoreSpeed (slower than kCoreRestSpeed, it sleeps), so that the heap settles round the centre
// instead of churning through it (which costs the physics most and looks the same). The room light
// flashes and the camera shakes at each pulse. After the pulses it removes itself; it never
// explodes.

#include <cstdint>
#include <vector>

#include "engine/core/routine.h"
#include "weapons/throwable.h"

namespace engine {
class Collider;
}

namespace Brakkon {

class ThrowableBlackHole : public Throwable {
  BRAKKON_COMPONENT(ThrowableBlackHole)

 public:
  /// Seconds of pulling, counted down in kPulseInterval steps in 32-bit floats (37 pulses).
  static constexpr float kTimeToSuck = 3.6f;
  static constexpr float kPulseInterval = 0.1f;
  static constexpr float kPulseLightIntensity = 20;
  static constexpr float kCoreRadius = 1.5f;     // m
  static constexpr float kCoreSpeed = 1.5f;      // m/s
  static constexpr float kCoreRestSpeed = 0.3f;  // m/s: slower bodies in the core sleep

  template <class F>
  static void DeclareFields(F& f) {
    Throwable::DeclareFields(f);
  }

  /// The base's, then a free-flying body: gravity on, not kinematic, continuous collision.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  void CollisionStart(const engine::Collision& collision) override;
  /// One pull of everything in the radius. Returns the bodies pulled.
  int SuckObjects();
  /// Pulses the countdown gives: 37 with the constants above.
  static int PulseCount();

 private:
  /// The wait, then the pulses, then the removal.
  engine::Routine Pull();

  /// Frozen at its first contact; later contacts of the same step change nothing.
  bool _frozen = false;
};

}  // namespace Brakkon
