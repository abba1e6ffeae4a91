#pragma once
// Thick glass with hit points whose cracks are painted into its vertex colours.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace Brakkon {

class RigidGlass : public engine::Component {
  BRAKKON_COMPONENT(RigidGlass)

 public:
  /// The physics layer of thick glass.
  static constexpr int RigidGlassLayer = 20;

  /// A hit of `damage` at world point `position`: cracks, or shatters once hp drops below 0.
  void GlassHit(const engine::Vec3& position, float damage);
  void ShatterGlass();
};

}  // namespace Brakkon
