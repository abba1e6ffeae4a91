#include "world/world_types.h"

#include "engine/core/type_info.h"
#include "world/camera_controller.h"
#include "world/main_menu_camera_adjust.h"

namespace Brakkon {

void RegisterWorldTypes() {
  engine::ComponentTypes::Register<CameraController>();
  engine::ComponentTypes::Register<MainMenuCameraAdjust>();
}

}  // namespace Brakkon
