#pragma once
// Makes the world's components known to content files by name.

namespace Brakkon {

/// Registers CameraController and MainMenuCameraAdjust. Call once at start-up, before
/// content loads.
void RegisterWorldTypes();

}  // namespace Brakkon
