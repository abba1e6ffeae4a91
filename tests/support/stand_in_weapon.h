#pragma once
// The weapon tests use where the game's own weapons would bring their effects along: it
// does nothing when aimed or fired, so only its data, kind and instance matter. Content
// files of the tests name it as "StandInWeapon".

#include "engine/physics/physics.h"
#include "weapons/weapon.h"

namespace Brakkon::test {

class StandInWeapon : public Weapon {
  BRAKKON_COMPONENT(StandInWeapon)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
  }
  void OnInitialiseWeapon(const engine::RaycastHit&) override {}
  void OnUseWeapon() override {}
};

}  // namespace Brakkon::test
