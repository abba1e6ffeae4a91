/*
 * Makes eleven component classes of the mini-game known to the engine's type table, with one
 * Register call for each. The headers are included because a template call on a class needs its
 * full definition. A new component that content files are to name needs its own line here.
 */
#include "minigame/minigame_types.h"

#include "engine/core/type_info.h"
#include "minigame/camera_control.h"
#include "minigame/floor.h"
#include "minigame/game_controller.h"
#include "minigame/joystick.h"
#include "minigame/minigame_world.h"
#include "minigame/player.h"
#include "minigame/raptor_puppet.h"
#include "minigame/raptor_ui.h"
#include "minigame/time_object.h"

namespace Raptor_Game {

void RegisterMiniGameTypes() {
  engine::ComponentTypes::Register<GameController>();
  engine::ComponentTypes::Register<UI>();
  engine::ComponentTypes::Register<MiniGameWorld>();
  engine::ComponentTypes::Register<Player>();
  engine::ComponentTypes::Register<RaptorPuppet>();
  engine::ComponentTypes::Register<Joystick>();
  engine::ComponentTypes::Register<Floor>();
  engine::ComponentTypes::Register<FloorGenerator>();
  engine::ComponentTypes::Register<TimeObject>();
  engine::ComponentTypes::Register<CameraControl>();
  engine::ComponentTypes::Register<Parallax>();
}

}  // namespace Raptor_Game
