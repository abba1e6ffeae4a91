#pragma once
// A dentable surface; also the owner of the two physics layers of deformable geometry.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace Brakkon {

class DeformableSurface : public engine::Component {
  BRAKKON_COMPONENT(DeformableSurface)

 public:
  /// The physics layer of voxel walls and dentable surfaces.
  static constexpr int deformableSurfaceLayer = 13;
  /// A second deformable layer.
  static constexpr int deformableSurfaceLayer2 = 14;
};

}  // namespace Brakkon
