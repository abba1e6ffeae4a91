#include "destruction/voxel_wall.h"

namespace Brakkon {

void VoxelWall::RemoveTerrain(const engine::Vec3&, float, float) {}

}  // namespace Brakkon
