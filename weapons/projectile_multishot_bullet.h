#pragma once
// ProjectileMultishotBullet: a bullet or pellet of the rapid-fire guns. It is a plain
// projectile taken from the pool service: the gun aims and launches it through its own
// OnInitialiseWeapon / OnUseWeapon, and its first collision sends it back to its pool through
// the weapon controller (its object carries a Poolable). Main thread only.

#include "weapons/projectile.h"

namespace Brakkon {

class ProjectileMultishotBullet : public Projectile {
  BRAKKON_COMPONENT(ProjectileMultishotBullet)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    Projectile::DeclareFields(f);
  }
};

}  // namespace Brakkon
