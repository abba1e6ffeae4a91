/*
 * Adjusts the main camera once at scene start, and leaves screens of 3:2 or wider at their loaded
 * field of view.
 */
#include "world/main_menu_camera_adjust.h"

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "world/camera_controller.h"

namespace Brakkon {

void MainMenuCameraAdjust::Start() {
  if (engine::Screen::Aspect() >= CameraController::kWideAspect) return;
  if (engine::Camera* camera = engine::Camera::Main()) camera->fieldOfView = kNarrowScreenFov;
}

}  // namespace Brakkon
