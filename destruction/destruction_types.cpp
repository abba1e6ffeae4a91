/*
 * Hands the destruction component classes to the engine's type registry, one call per class. Each
 * class is a template argument, so its full header is included above; a new component needs both
 * its include and its line in the function.
 */
#include "destruction/destruction_types.h"

#include "destruction/breakable.h"
#include "destruction/breakable_surface.h"
#include "destruction/bullethole_controller.h"
#include "destruction/cereal.h"
#include "destruction/debris_controller.h"
#include "destruction/debris_retirement.h"
#include "destruction/deformable_surface.h"
#include "destruction/destroyable.h"
#include "destruction/fan_rotate.h"
#include "destruction/fire.h"
#include "destruction/global_glass_shatter.h"
#include "destruction/hologram.h"
#include "destruction/liquid.h"
#include "destruction/object_properties.h"
#include "destruction/rigid_glass.h"
#include "destruction/scene_light.h"
#include "destruction/subdivided_slab_mesh.h"
#include "destruction/swing_object.h"
#include "destruction/hanging_cord.h"
#include "destruction/voxel_rubble.h"
#include "destruction/voxel_wall.h"
#include "engine/core/type_info.h"

namespace Brakkon {

// Keeps no state and passes no names or settings: the class alone tells the registry what it
// registers. ShardSpares is absent because it is a plain shared object that BreakableSurface panes
// use, not a component.
void RegisterDestructionTypes() {
  engine::ComponentTypes::Register<ObjectProperties>();
  engine::ComponentTypes::Register<DebrisController>();
  engine::ComponentTypes::Register<DebrisRetirement>();
  engine::ComponentTypes::Register<BulletholeController>();
  engine::ComponentTypes::Register<Fire>();
  engine::ComponentTypes::Register<SceneLight>();
  engine::ComponentTypes::Register<BreakableSurface>();
  engine::ComponentTypes::Register<RigidGlass>();
  engine::ComponentTypes::Register<GlobalGlassShatter>();
  engine::ComponentTypes::Register<SubdividedSlabMesh>();
  engine::ComponentTypes::Register<Breakable>();
  engine::ComponentTypes::Register<Destroyable>();
  engine::ComponentTypes::Register<VoxelWall>();
  engine::ComponentTypes::Register<VoxelRubble>();
  engine::ComponentTypes::Register<HangingCord>();
  // Declares no fields of its own, unlike Destroyable or FanRotate, so a dent's range and
  // intensity come from the caller of DeformMesh.
  engine::ComponentTypes::Register<DeformableSurface>();
  engine::ComponentTypes::Register<Liquid>();
  engine::ComponentTypes::Register<Hologram>();
  engine::ComponentTypes::Register<Cereal>();
  engine::ComponentTypes::Register<SwingObject>();
  // The EnumNames specialisation in its header pairs X, Y and Z with 0, 1 and 2 for the axis
  // field.
  engine::ComponentTypes::Register<FanRotate>();
}

}  // namespace Brakkon
