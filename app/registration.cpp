#include "app/registration.h"

#include <algorithm>

#include "app/drop_step.h"
#include "app/sandbox_poke.h"
#include "app/script_body_log.h"
#include "app/script.h"
#include "app/script_key_step.h"
#include "app/script_ui_target.h"
#include "app/toolkit_showcase.h"
#include "characters/character_types.h"
#include "destruction/destruction_types.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_components.h"
#include "engine/physics2d/physics2d_components.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/ui/gl_ui_backend.h"
#include "engine/ui/ui_system.h"
#include "engine/window/window_system.h"
#include "minigame/minigame_types.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/service_types.h"
#include "ui/joystick.h"
#include "ui/swipe_control.h"
#include "ui/ui_buttons.h"
#include "ui/ui_types.h"
#include "weapons/drone.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_types.h"
#include "world/room_controller.h"
#include "world/world_types.h"

namespace Brakkon::app {

void RegisterComponentTypes() {
  engine::ComponentTypes::Register<engine::Transform>();
  engine::RegisterPhysicsComponents();
  engine::RegisterPhysics2DComponents();
  engine::RegisterRenderComponents();
  engine::ComponentTypes::Register<engine::Animator>();
  engine::RegisterUiComponents();
  engine::ComponentTypes::Register<platform::CameraShaker>();
  Brakkon::RegisterServiceTypes();
  Brakkon::RegisterDestructionTypes();
  Brakkon::RegisterCharacterTypes();
  Brakkon::RegisterWeaponTypes();
  Brakkon::RegisterWorldTypes();
  Brakkon::RegisterUiTypes();
  Raptor_Game::RegisterMiniGameTypes();
  engine::ComponentTypes::Register<SandboxPoke>();
  engine::ComponentTypes::Register<ToolkitShowcase>();
  ToolkitShowcase::RegisterActions();
}

std::string AddSystems(engine::Engine& engine, const Options& options,
                       const std::filesystem::path& assetsRoot) {
  // The display first: systems added later draw on top of the 3D view.
  engine::DisplayOptions display;
  display.headless = options.headless;
  display.headlessWidth = options.width;
  display.headlessHeight = options.height;
  display.window.width = options.width;
  display.window.height = options.height;
  display.window.fullscreen = options.fullscreen;
  std::string displayError;
  if (!engine::InstallDisplay(engine, display, displayError)) return "display: " + displayError;
  // The interface draws over the 3D picture, before the window swaps.
  engine::UiSystem* ui = engine::UiSystem::Install(engine);
  if (!options.headless) {
    auto backend = engine::CreateGlUiBackend(displayError);
    if (!backend) return "interface: " + displayError;
    ui->SetBackend(std::move(backend));
  }

  engine::AudioDeviceOptions audio;
  audio.backend =
      options.headless ? engine::AudioBackendKind::Null : engine::AudioBackendKind::Auto;
  std::string error;
  // Problems with single sound files are logged by the sound system itself.
  auto sound = engine::AudioSystem::Create(audio, (assetsRoot / "Audio").string(), error);
  if (!sound) return "sound: " + error;
  engine.AddSystem(std::move(sound));
  return {};
}

void AddScriptSteps(ScriptRunner& runner) {
  AddUiScriptSteps(runner);
  AddKeyScriptStep(runner);
  AddDropStep(runner);
  AddBodyLogScriptStep(runner);
  // {"do": "select_weapon", "name": "Rocket"}: selects a weapon of the weapon controller's
  // catalogue by its template name.
  runner.AddKind(
      "select_weapon",
      {[](const engine::ContentNode& step) -> std::string {
         return step.Find("name").IsString() ? "" : "needs \"name\", a weapon template's name";
       },
       [](ScriptRunner&, const engine::ContentNode& step) {
         const std::string name = *step.Find("name").AsString();
         Brakkon::WeaponController* controller = Brakkon::WeaponController::Instance.Get();
         if (controller) {
           for (const engine::Ref<Brakkon::Weapon>& w : controller->GetWeapons()) {
             if (w && w->GetSceneObject().GetName() == name) {
               controller->SelectWeapon(w.Get());
               return;
             }
           }
         }
         engine::Log::Error("select_weapon: no weapon named '" + name + "' in this scene");
       }});
  // {"do": "stick", "x": X, "y": Y}: holds the on-screen stick at (X, Y), each -1..1, until
  // the next stick step.
  runner.AddKind("stick",
                 {[](const engine::ContentNode& step) -> std::string {
                    return step.Find("x").AsNumber() && step.Find("y").AsNumber()
                               ? ""
                               : "needs \"x\" and \"y\", numbers in -1..1";
                  },
                  [](ScriptRunner&, const engine::ContentNode& step) {
                    Brakkon::Joystick::_movementDir.x =
                        std::clamp(static_cast<float>(*step.Find("x").AsNumber()), -1.0f, 1.0f);
                    Brakkon::Joystick::_movementDir.y =
                        std::clamp(static_cast<float>(*step.Find("y").AsNumber()), -1.0f, 1.0f);
                  }});
  // {"do": "swipe", "dx": DX, "dy": DY}: a finger held on the drone's swipe pad, moved by
  // DX, DY of its range (each -1..1), until the next swipe step; the drone's sideways and
  // throttle offsets ease towards them.
  runner.AddKind(
      "swipe", {[](const engine::ContentNode& step) -> std::string {
                  return step.Find("dx").AsNumber() && step.Find("dy").AsNumber()
                             ? ""
                             : "needs \"dx\" and \"dy\", numbers in -1..1";
                },
                [](ScriptRunner&, const engine::ContentNode& step) {
                  Brakkon::Drone* drone = Brakkon::Drone::flying.Get();
                  if (!drone) {
                    engine::Log::Warning("swipe: no drone is flying; skipped");
                    return;
                  }
                  const float dx =
                      std::clamp(static_cast<float>(*step.Find("dx").AsNumber()), -1.0f, 1.0f);
                  const float dy =
                      std::clamp(static_cast<float>(*step.Find("dy").AsNumber()), -1.0f, 1.0f);
                  // On the HUD's pad the finger stays down (and shows) until the next swipe
                  // step; (0, 0) lifts it. Without a pad on screen the offsets are set as left.
                  Brakkon::SwipeControl* pad = Brakkon::SwipeControl::instance.Get();
                  if (pad && pad->GetSceneObject().IsActiveInHierarchy()) {
                    pad->Hold(dx, dy);
                    return;
                  }
                  drone->horizontalVelocity = dx;
                  drone->verticalVelocity = dy;
                }});
  // {"do": "reset"}: what the reset button does.
  runner.AddKind("reset",
                 {[](const engine::ContentNode&) { return std::string(); },
                  [](ScriptRunner&, const engine::ContentNode&) {
                    if (Brakkon::RoomController::instance)
                      Brakkon::UIResetButton::onResetButtonE.Raise();
                    else
                      engine::Log::Error("reset: there is no room in this scene");
                  }});
}

engine::Vec2 ScreenSize() {
  return {static_cast<float>(engine::Screen::Width()),
          static_cast<float>(engine::Screen::Height())};
}

}  // namespace Brakkon::app
