/*
 * Registers the world's component types with the engine and binds two interface actions. The room
 * reset goes straight to a RoomController member, while choosing a weapon passes through a lambda
 * that checks the component's type and then searches that controller's weapons by name.
 */
#include "world/world_types.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/type_info.h"
#include "engine/ui/ui_actions.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"
#include "world/arcade_machine.h"
#include "world/camera_controller.h"
#include "world/main_menu_camera_adjust.h"
#include "world/room.h"
#include "world/room_boundary.h"
#include "world/room_controller.h"
#include "world/room_markers.h"
#include "world/space_planet_secret.h"
#include "world/space_window_trigger.h"
#include "world/subway_background.h"

namespace Brakkon {

namespace {

/// Selects the weapon of the controller's catalogue whose template has this name.
bool SelectWeaponNamed(WeaponController& controller, const std::string& name) {
  // The first match in list order wins, so a later weapon with the same name can't be reached this
  // way. The null test must stay ahead of the name lookup.
  for (const engine::Ref<Weapon>& weapon : controller.GetWeapons()) {
    if (weapon && weapon->GetSceneObject().GetName() == name) {
      controller.SelectWeapon(weapon.Get());
      return true;
    }
  }
  // An empty list ends here too, with SelectWeapon not called.
  engine::Log::Error("WeaponController.SelectWeaponNamed: no weapon named '" + name +
                     "' in the catalogue");
  return false;
}

}  // namespace

void RegisterWorldTypes() {
  engine::ComponentTypes::Register<ArcadeMachine>();
  engine::ComponentTypes::Register<CameraController>();
  engine::ComponentTypes::Register<MainMenuCameraAdjust>();
  engine::ComponentTypes::Register<Room>();
  engine::ComponentTypes::Register<RoomController>();
  engine::ComponentTypes::Register<RoomBoundary>();
  engine::ComponentTypes::Register<ClearOnReset>();
  engine::ComponentTypes::Register<ResetClear>();
  engine::ComponentTypes::Register<SpaceWindowTrigger>();
  engine::ComponentTypes::Register<DestroyPlanetSecret>();
  engine::ComponentTypes::Register<SubwayBackground>();

  // Interface buttons of the room scene.
  engine::UiActions::Register<RoomController>("ResetRoom", &RoomController::ResetRoom);
  engine::UiActions::Add(WeaponController::TypeName(), "SelectWeaponNamed",
                         engine::ActionArg::String,
                         [](engine::Component& component, const engine::ActionValue& value) {
                           // The cast gives null for an unrelated component type, and the action
                           // then returns false. An unknown weapon name still returns true: the
                           // search result is dropped, and only the log shows the miss.
                           auto* controller = dynamic_cast<WeaponController*>(&component);
                           if (controller) SelectWeaponNamed(*controller, value.stringValue);
                           return controller != nullptr;
                         });
}

}  // namespace Brakkon
