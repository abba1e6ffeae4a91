#pragma once
// ProjectileExplosiveImpact: the rocket. It flies like any projectile and explodes on its
// first contact (the weapon base's explosion: effect, sound, flash, shake and blast), then
// is removed one frame later. It can be set to pass through fracturing glass, and one that
// has left the room into space is removed quietly instead.

#include "engine/core/fields.h"
#include "weapons/projectile.h"

namespace Brakkon {

class ProjectileExplosiveImpact : public Projectile {
  BRAKKON_COMPONENT(ProjectileExplosiveImpact)

 public:
  /// Contacts with fracturing glass (layer 17) neither break nor explode anything.
  bool IgnoresGlass = false;

  template <class F>
  static void DeclareFields(F& f) {
    Projectile::DeclareFields(f);
    f("IgnoresGlass", &ProjectileExplosiveImpact::IgnoresGlass);
  }

  /// Breaks a struck breakable with the impact speed plus data.Force / 5, then
  /// ImpactExplode(). Every contact does so (the explosion itself happens once).
  void OnCollisionEnter(const engine::Collision& collision) override;
  /// Clears the trail, then explodes, or starts the timed removal when in space.
  void ImpactExplode();
  /// The rocket's own explosion effect from the pool (and, for a Rocket, its explosion
  /// sound) at the projectile's position; nothing without an effect or once exploded.
  void ExplodeEffect();
};

}  // namespace Brakkon
