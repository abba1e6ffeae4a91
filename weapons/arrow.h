#pragma once
// Arrow: a projectile that sticks into what it hits. On its first contact it starts to fall
// and pins itself with a fixed joint to the struck body (or to the world where the struck
// object has no body), so it falls with a loose box and stays in a wall. Objects on layer 21
// do not take arrows. A stuck arrow leans so that its shaft and feathers show from the camera
// (weapons/arrow_stuck_pose.h). An arrow never removes itself after an impact: it stays until the
// room is reset, or until it is found in space (5 s after launch, or at a contact there).

#include "engine/core/fields.h"
#include "engine/core/routine.h"
#include "weapons/projectile.h"

namespace Brakkon {

class Arrow : public Projectile {
  BRAKKON_COMPONENT(Arrow)

 public:
  /// Objects on this layer do not take arrows.
  static constexpr int kNoStickLayer = 21;
  /// The pinning joint's break force (N) and torque (N·m).
  static constexpr float kJointBreakForce = 2000;
  static constexpr float kJointBreakTorque = 2000;
  /// Game seconds after initialisation at which CheckIfInSpace runs.
  static constexpr double kSpaceCheckDelay = 5;

  /// True once the arrow has struck something.
  bool impact = false;

  template <class F>
  static void DeclareFields(F& f) {
    Projectile::DeclareFields(f);
    f("impact", &Arrow::impact);
  }

  /// The projectile's initialisation, then CheckIfInSpace() once, kSpaceCheckDelay game
  /// seconds later.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Starts the timed removal when the arrow is in space.
  void CheckIfInSpace();
  /// On the first contact: gravity on, pinned to what was struck (unless it is inactive or
  /// on kNoStickLayer), damage to breakables and destroyables. Later contacts do nothing,
  /// except in space, where any contact starts the timed removal.
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  engine::Routine _CheckIfInSpaceLater();
  /// Turns the arrow about its point of impact so that it is not seen end-on.
  void LeanIntoView(const engine::Collision& collision);
};

}  // namespace Brakkon
