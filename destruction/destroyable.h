#pragma once
// Simple objects with hit points that vanish in a burst of particles.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace Brakkon {

class Destroyable : public engine::Component {
  BRAKKON_COMPONENT(Destroyable)

 public:
  /// The physics layer of objects with a Destroyable.
  static constexpr int destroyableObjectLayer = 27;

  /// Takes `force` hit points off; at 0 or below the object is destroyed.
  void ApplyDamage(const engine::Vec3& position, float force);
  void DestroyDestroyable();
};

}  // namespace Brakkon
