#pragma once
// CustomisationController: the room scene's store of the force and radius the player chose,
// one pair per weapon template. The customisation window writes it; the weapon controller
// reads it whenever a weapon is selected. Values live as long as the scene does and are not
// saved. Main thread only.
//
//   if (CustomisationController::instanceExists() &&
//       CustomisationController::instance->CustomisationExists(weapon)) ...

#include <vector>

#include "core/singleton.h"
#include "engine/core/object.h"
#include "weapons/weapon_controller.h"

namespace Brakkon {

class Weapon;
struct WeaponData;

/// `values` held to the sliders' bounds of `data` (MinForce..MaxForce, MinRadius..MaxRadius).
/// Bounds given the wrong way round hold the value at the maximum; a value that is not a
/// number becomes the data's default.
CustomisationValues ClampToBounds(const WeaponData& data, CustomisationValues values);

class CustomisationController : public Singleton<CustomisationController> {
  BRAKKON_COMPONENT(CustomisationController)

 public:
  /// Stores `values` for `weapon` (a template), replacing earlier values; no weapon: nothing.
  void AddToCustomisation(Weapon* weapon, CustomisationValues values);
  /// False for no weapon; otherwise whether values are stored for it.
  bool CustomisationExists(Weapon* weapon) const;
  /// The stored values, or (0, 0) when none are stored.
  CustomisationValues GetCustomisationValues(Weapon* weapon) const;
  /// How many weapons have stored values.
  int StoredCount() const { return static_cast<int>(_storedValues.size()); }

 private:
  struct Stored {
    engine::Ref<Weapon> weapon;
    CustomisationValues values;
  };
  const Stored* Find(Weapon* weapon) const;

  /// A handful of weapons at most, so a list beats a map.
  std::vector<Stored> _storedValues;
};

}  // namespace Brakkon
