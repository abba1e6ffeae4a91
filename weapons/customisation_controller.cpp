/*
 * Keeps the chosen values in a plain list and finds an entry by comparing the live object behind
 * each reference. Both readers go through Find; AddToCustomisation scans for itself because it
 * changes the entry. Values are stored as given, since bounding them is a separate step for the
 * caller.
 */
#include "weapons/customisation_controller.h"

#include <algorithm>
#include <cmath>

#include "weapons/weapon.h"
#include "weapons/weapon_data.h"

namespace Brakkon {

namespace {
/// std::clamp with reversed bounds is undefined; this holds at `hi` instead.
float Hold(float value, float fallback, float lo, float hi) {
  // NaN has to go first: comparisons with it are false, so max and min would pass it through.
  if (std::isnan(value)) value = fallback;
  // The maximum is applied last: with bounds 5 and 2, a value of 3 becomes 5, then 2.
  return std::min(std::max(value, lo), hi);
}
}  // namespace

CustomisationValues ClampToBounds(const WeaponData& data, CustomisationValues values) {
  return {Hold(values.Force, data.Force, data.MinForce, data.MaxForce),
          Hold(values.Radius, data.Radius, data.MinRadius, data.MaxRadius)};
}

const CustomisationController::Stored* CustomisationController::Find(Weapon* weapon) const {
  // An entry whose weapon is gone also yields null, so a null argument would otherwise match it.
  if (!weapon) return nullptr;
  for (const Stored& s : _storedValues)
    if (s.weapon.Get() == weapon) return &s;
  return nullptr;
}

void CustomisationController::AddToCustomisation(Weapon* weapon, CustomisationValues values) {
  if (!weapon) return;
  for (Stored& s : _storedValues)
    if (s.weapon.Get() == weapon) {
      s.values = values;
      return;
    }
  // A template destroyed with its scene leaves an empty entry; reuse it.
  for (Stored& s : _storedValues)
    if (!s.weapon) {
      s = {weapon, values};
      return;
    }
  _storedValues.push_back({weapon, values});
}

bool CustomisationController::CustomisationExists(Weapon* weapon) const {
  return Find(weapon) != nullptr;
}

CustomisationValues CustomisationController::GetCustomisationValues(Weapon* weapon) const {
  const Stored* s = Find(weapon);
  return s ? s->values : CustomisationValues{};
}

}  // namespace Brakkon
