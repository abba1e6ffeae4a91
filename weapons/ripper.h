#pragma once
// Ripper: a spinning saw blade fired from below the camera at the tapped point. It flies
// without gravity and ricochets off what it hits, keeping its speed, up to maxTimesToBounce
// times, grooving voxel walls and damaging destroyables on the way; a destroyable or a dummy's
// limb ends the flight at once. When its ricochets are used up, or it slows below
// kMinimumSpeed, it drops under gravity, and sticks into the body it last struck (never into
// a wall) with a joint that a hard enough pull breaks. Every ricochet is a new damage id, so
// what it hits again is hurt again. One fresh instance per tap; it lies in the room until a
// reset, or is removed after the base delay once it is in space. Main thread only.

#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/vec.h"
#include "engine/physics/collision.h"
#include "weapons/weapon.h"

namespace Brakkon {

class Ripper : public Weapon {
  BRAKKON_COMPONENT(Ripper)

 public:
  /// Below this speed (m/s) the blade stops flying and drops.
  static constexpr float kMinimumSpeed = 40;
  /// Spin of the blade, degrees per second.
  static constexpr float kSpinDegreesPerSecond = 1000;
  /// A blade further back than this (z, m) has flown out behind the camera; it is put back at
  /// kReturnZ and bounced towards the room.
  static constexpr float kBehindCameraZ = -15;
  static constexpr float kReturnZ = -10;
  /// Voxel walls within this radius (m) of a contact lose a sphere of the same radius.
  static constexpr float kGrooveSize = 0.75f;
  /// The sticking joint's break force (N) and torque (N·m).
  static constexpr float kStickBreakForce = 500;
  static constexpr float kStickBreakTorque = 500;

  // ---- Set in content files ----
  /// The blade assembly, turned to face the direction of travel.
  engine::Ref<engine::Transform> razorTransform;
  /// The blade model inside it, spun about the assembly's up axis.
  engine::Ref<engine::Transform> razor;
  /// Ricochets before the blade drops.
  int32_t maxTimesToBounce = 5;
  /// Played at each ricochet.
  engine::AudioClipHandle bounce;

  // ---- State ----
  int32_t currentBounce = 0;
  engine::Vec3 Target;
  bool moving = true;
  /// A ricochet has been handled this frame; cleared at the end of every frame.
  bool collision = false;
  /// The body's velocity at the last physics step.
  engine::Vec3 lastVelocity;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("razorTransform", &Ripper::razorTransform);
    f("razor", &Ripper::razor);
    f("maxTimesToBounce", &Ripper::maxTimesToBounce);
    f("bounce", &Ripper::bounce);
    f("currentBounce", &Ripper::currentBounce);
    f("Target", &Ripper::Target);
    f("moving", &Ripper::moving);
    f("collision", &Ripper::collision);
    f("lastVelocity", &Ripper::lastVelocity);
  }

  /// Ready to fly at the hit point from SetSpawnPos(), no ricochets made, no spin.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Faces Target, plays the launch and sets off at data.Speed.
  void OnUseWeapon() override;

  /// Where the blade starts: below the camera rig.
  engine::Vec3 SetSpawnPos() const;
  /// A ricochet off a surface with normal `contact` (the struck object, or nullptr): at most
  /// one per frame; once the ricochets are used up the blade drops instead, and sticks into
  /// `collisionObject` when that has a body and is not a wall.
  void Bounce(const engine::Vec3& contact, engine::SceneObject* collisionObject);
  /// Ends the flight: gravity on.
  void StopMoving();

  void FixedUpdate() override;
  void LateUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void StartTimedRemovalOnce();
  bool _removalStarted = false;
};

}  // namespace Brakkon
