#pragma once
// Furniture and fittings that wear down under impacts and blasts and, once their resistance
// is spent, swap to a broken version; explosive ones blow up and break their neighbours.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace Brakkon {

class Breakable : public engine::Component {
  BRAKKON_COMPONENT(Breakable)

 public:
  /// The physics layer of colliders of objects with a Breakable.
  static constexpr int breakableObjectLayer = 16;

  /// Breaks the object if it is not broken and its resistance is spent.
  void Break();
  /// An impact of strength `force`.
  void Break(float force);
  /// A blast of strength `force` and radius `distance` centred at `position`.
  void Break(float force, float distance, const engine::Vec3& position);
  /// Applies the wear of an impact without breaking; true when it was strong enough to break.
  bool CheckForce(float force);
};

}  // namespace Brakkon
