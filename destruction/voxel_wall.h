#pragma once
// A wall or beam of density samples meshed with marching cubes; weapons eat it away.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace Brakkon {

class VoxelWall : public engine::Component {
  BRAKKON_COMPONENT(VoxelWall)

 public:
  /// Removes material around world point `pos` within `brushSize`, by `amplitude`.
  void RemoveTerrain(const engine::Vec3& pos, float brushSize, float amplitude);
};

}  // namespace Brakkon
