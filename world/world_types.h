#pragma once
// Makes the world's components known to content files by name.

namespace Brakkon {

/// Registers CameraController, MainMenuCameraAdjust, Room, RoomController, RoomBoundary,
/// ClearOnReset and ResetClear, and the interface actions of the room scene:
/// RoomController.ResetRoom and WeaponController.SelectWeaponNamed (a string: the weapon
/// template's name). Call once at start-up, before content loads.
void RegisterWorldTypes();

}  // namespace Brakkon
