#pragma once
// SpaceWindowTrigger: on a trigger volume enclosing the inside of the space room. A weapon
// whose collider (or a collider of one of its children) leaves the volume has gone out
// through the broken space window and is marked in space (Weapon::InSpace): explosive
// projectiles and charges are then removed after their delay instead of going off. Nothing
// here clears the mark; firing the projectile again does. Writes weapon_in_space (weapon).

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace engine {
class Collider;
}

namespace Brakkon {

class Weapon;

class SpaceWindowTrigger : public engine::Component {
  BRAKKON_COMPONENT(SpaceWindowTrigger)

 public:
  void OnTriggerExit(engine::Collider& other) override;

  /// The weapon on `collider`'s own object, else on its nearest ancestor that has one.
  static Weapon* WeaponOf(engine::Collider& collider);

  template <class F>
  static void DeclareFields(F&) {}
};

}  // namespace Brakkon
