#include "destruction/destruction_types.h"

#include "destruction/bullethole_controller.h"
#include "destruction/cereal.h"
#include "destruction/debris_controller.h"
#include "destruction/deformable_surface.h"
#include "destruction/fan_rotate.h"
#include "destruction/fire.h"
#include "destruction/hologram.h"
#include "destruction/liquid.h"
#include "destruction/object_properties.h"
#include "destruction/scene_light.h"
#include "destruction/swing_object.h"
#include "destruction/voxel_wall.h"
#include "engine/core/type_info.h"

namespace Brakkon {

void RegisterDestructionTypes() {
  engine::ComponentTypes::Register<ObjectProperties>();
  engine::ComponentTypes::Register<DebrisController>();
  engine::ComponentTypes::Register<BulletholeController>();
  engine::ComponentTypes::Register<Fire>();
  engine::ComponentTypes::Register<SceneLight>();
  engine::ComponentTypes::Register<VoxelWall>();
  engine::ComponentTypes::Register<DeformableSurface>();
  engine::ComponentTypes::Register<Liquid>();
  engine::ComponentTypes::Register<Hologram>();
  engine::ComponentTypes::Register<Cereal>();
  engine::ComponentTypes::Register<SwingObject>();
  engine::ComponentTypes::Register<FanRotate>();
}

}  // namespace Brakkon
