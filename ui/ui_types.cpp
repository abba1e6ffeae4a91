/*
 * Hands component types to the engine's registry, one call per type given as the template
 * argument, and keeps no state of its own.
 */
#include "ui/ui_types.h"

#include "engine/core/type_info.h"
#include "services/graphics_controller.h"
#include "services/localisation_controller.h"
#include "ui/drone_move_button.h"
#include "ui/fade_transition.h"
#include "ui/game_ui.h"
#include "ui/menu_controller.h"
#include "ui/rewarded_advert_panel.h"
#include "ui/ui_main_menu.h"
#include "world/gravity_controller.h"

namespace Brakkon {

void RegisterUiTypes() {
  engine::ComponentTypes::Register<FadeTransition>();
  engine::ComponentTypes::Register<MenuController>();
  engine::ComponentTypes::Register<GameUI>();
  engine::ComponentTypes::Register<DroneMoveButton>();
  engine::ComponentTypes::Register<UIMainMenu>();
  engine::ComponentTypes::Register<RewardedAdvertPanel>();
  // The last three are controllers for gravity, graphics and localisation rather than screens or
  // buttons, but they are registered in the same pass, so a caller needs only this one function.
  engine::ComponentTypes::Register<GravityController>();
  engine::ComponentTypes::Register<GraphicsController>();
  engine::ComponentTypes::Register<Quillmoor::LocalisationController>();
}

}  // namespace Brakkon
