#pragma once
// Makes the weapons framework's components known to content files by name.

namespace Brakkon {

/// Registers WeaponController, InputController and JoystickShoot, and the interface action
/// WeaponController.DetonateRemoteWeapon. Call once at start-up, before content loads; calling
/// it again is harmless.
void RegisterWeaponTypes();

}  // namespace Brakkon
