/*
 * Enters the weapon component classes into the engine's type registry and ties one interface
 * action to a WeaponController method. It is a flat list of calls that keeps no state of its own,
 * so what is registered lives in the engine's registries. Content that refers to these components
 * can only be read properly once this has run.
 */
#include "weapons/weapon_types.h"

#include "engine/core/type_info.h"
#include "engine/ui/ui_actions.h"
#include "weapons/arrow.h"
#include "weapons/drone.h"
#include "weapons/drone_harpoon.h"
#include "weapons/earthquake.h"
#include "weapons/attractor.h"
#include "weapons/customisation_controller.h"
#include "weapons/input_controller.h"
#include "weapons/joystick_shoot.h"
#include "weapons/laser.h"
#include "weapons/laser_impact.h"
#include "weapons/portal.h"
#include "weapons/portal_activator.h"
#include "weapons/portal_manager.h"
#include "weapons/projectile.h"
#include "weapons/projectile_explosive_impact.h"
#include "weapons/projectile_multishot.h"
#include "weapons/projectile_multishot_bullet.h"
#include "weapons/propellor.h"
#include "weapons/throwable.h"
#include "weapons/throwable_black_hole.h"
#include "weapons/throwable_impact.h"
#include "weapons/throwable_remote.h"
#include "weapons/throwable_sticky.h"
#include "weapons/throwable_timed.h"
#include "weapons/ripper.h"
#include "weapons/tornado.h"
#include "weapons/tornado_impacted.h"
#include "weapons/weapon_controller.h"

namespace Brakkon {

// A new weapon component needs both its header among the includes and a Register line here.
void RegisterWeaponTypes() {
  engine::ComponentTypes::Register<WeaponController>();
  engine::ComponentTypes::Register<CustomisationController>();
  engine::ComponentTypes::Register<InputController>();
  engine::ComponentTypes::Register<JoystickShoot>();
  engine::ComponentTypes::Register<Projectile>();
  engine::ComponentTypes::Register<ProjectileExplosiveImpact>();
  engine::ComponentTypes::Register<Arrow>();
  engine::ComponentTypes::Register<Earthquake>();
  engine::ComponentTypes::Register<Drone>();
  engine::ComponentTypes::Register<Propellor>();
  engine::ComponentTypes::Register<DroneHarpoon>();
  // No include carries this class's name: its declaration arrives through one of the other
  // headers, so removing an include that seems unused can break this line.
  engine::ComponentTypes::Register<HarpoonEnd>();
  engine::ComponentTypes::Register<ProjectileMultishot>();
  engine::ComponentTypes::Register<ProjectileMultishotBullet>();
  engine::ComponentTypes::Register<Throwable>();
  engine::ComponentTypes::Register<ThrowableTimed>();
  engine::ComponentTypes::Register<ThrowableSticky>();
  engine::ComponentTypes::Register<ThrowableImpact>();
  engine::ComponentTypes::Register<ThrowableRemote>();
  engine::ComponentTypes::Register<ThrowableBlackHole>();
  engine::ComponentTypes::Register<Laser>();
  engine::ComponentTypes::Register<LaserImpact>();
  engine::ComponentTypes::Register<Attractor>();
  engine::ComponentTypes::Register<Ripper>();
  engine::ComponentTypes::Register<Tornado>();
  engine::ComponentTypes::Register<TornadoImpacted>();
  engine::ComponentTypes::Register<Portal>();
  engine::ComponentTypes::Register<PortalManager>();
  engine::ComponentTypes::Register<PortalActivator>();
  // The string is the action's name and the pointer is what it runs. Renaming the method in code
  // leaves the string as it was, and content that names the action depends on the string.
  engine::UiActions::Register<WeaponController>("DetonateRemoteWeapon",
                                                &WeaponController::DetonateRemoteWeapon);
}

}  // namespace Brakkon
