/*
 * Polls the pointer once per frame and turns holds and releases into fire and stop calls on the
 * weapon controller, with a raycast hit supplied for each shot. The aiming flag picks whether the
 * ray passes through the pointer or through a reticle. Joystick button changes arrive as events
 * outside the frame update, so the handled release frame is shared between the two paths to keep a
 * hold-to-fire weapon from running on after its release.
 */
#include "weapons/input_controller.h"

#include "ui/game_ui.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect.h"
#include "weapons/drone.h"
#include "weapons/joystick_shoot.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"
#include "world/build_controller.h"

namespace Brakkon {

namespace {

bool IsType(const Weapon* weapon, Weapon::WeaponType type) {
  return weapon && weapon->weaponType == type;
}

engine::RaycastHit CastFrom(const engine::Camera* camera, engine::Vec2 screen) {
  engine::RaycastHit hit;
  if (!camera) return hit;  // no camera: an empty hit
  engine::Physics::Raycast(camera->ScreenPointToRay(screen), hit);
  return hit;
}

}  // namespace

void InputController::Awake() {
  instance = this;
  _weaponController = GetEngine().FindObjectOfType<WeaponController>();
  _camera = engine::Camera::Main();
}

void InputController::OnEnable() {
  GameUI::onJoystickE.Subscribe(this, &InputController::SetControls);
  JoystickShoot::onJoystickShoot.Subscribe(this, &InputController::SetJoystickShoot);
}

void InputController::OnDisable() {
  GameUI::onJoystickE.Unsubscribe(this, &InputController::SetControls);
  JoystickShoot::onJoystickShoot.Unsubscribe(this, &InputController::SetJoystickShoot);
}

void InputController::OnDestroy() {
  // Another controller may have registered itself since; its entry must survive this one's
  // destruction.
  if (instance.Get() == this) instance = nullptr;
}

WeaponController* InputController::Controller() const {
  // A controller created after this one (scene order) is still found.
  if (WeaponController* found = _weaponController.Get()) return found;
  return WeaponController::Instance.Get();
}

void InputController::SetControls(bool value) {
  _controlMethod = value;
}

// Only the change from held to released fires here: a second release in a row finds _joystickShoot
// already false. With no active weapon nothing is fired, but the state is still stored.
void InputController::SetJoystickShoot(bool state) {
  WeaponController* controller = Controller();
  Weapon* weapon = controller ? controller->ActiveWeapon() : nullptr;
  if (weapon && _joystickShoot && !state) {
    FireWeapon();
    // Lifting the finger off the fire button must leave a hold-to-fire weapon stopped. The
    // release's own stop normally comes later in the frame; when this frame's release was
    // already handled, stop here.
    if (IsType(controller->ActiveWeapon(), Weapon::WeaponType::HOLDTOFIRE) &&
        _releaseFrame == engine::Time::FrameCount())
      controller->StopFiringWeapon();
  }
  _joystickShoot = state;
}

void InputController::FireWeapon() {
  WeaponController* controller = Controller();
  if (!controller) return;
  const engine::RaycastHit hit = _controlMethod ? GetControlRaycastPoint() : GetRaycastPoint();
  controller->FireWeapon(hit);
}

engine::RaycastHit InputController::GetRaycastPoint() const {
  // The camera found in Awake is used while it exists; otherwise the main camera is looked up
  // again.
  const engine::Camera* camera = _camera ? _camera.Get() : engine::Camera::Main();
  return CastFrom(camera, GetEngine().GetInput().PointerPosition());
}

engine::RaycastHit InputController::GetControlRaycastPoint() {
  WeaponController* controller = Controller();
  const Weapon* weapon = controller ? controller->ActiveWeapon() : nullptr;
  // Chosen anew for each shot, so switching between a scoped and an unscoped weapon takes effect
  // at once.
  reticle = weapon && weapon->IsScoped ? SniperReticle : NormalReticle;
  engine::Transform* r = reticle.Get();
  if (!r) return {};
  const engine::Vec3 p = r->GetPosition();
  return CastFrom(engine::Camera::Main(), {p.x, p.y});
}

bool InputController::IsPointerOverInterface() {
  const engine::EventSystem* events = engine::EventSystem::Current();
  if (!events) return false;
  if (events->IsPointerOverGameObject()) return true;
  const engine::Input& input = engine::Engine::Get().GetInput();
  // The first touch is asked about by its finger id, separately from the default pointer tested
  // above.
  if (input.TouchCount() > 0 && events->IsPointerOverGameObject(input.GetTouch(0).fingerId))
    return true;
  const engine::SceneObject* selected = events->GetCurrentSelectedGameObject();
  return selected && selected->GetLayer() == engine::kInterfaceLayer;
}

// The order matters: the release step runs before the joystick step, so if another pointer lifts
// while the fire button stays down, the stop comes first and a hold-to-fire weapon fires again in
// the same frame.
void InputController::Update() {
  OnTouchStart();
  OnTouchHold();
  OnTouchRelease();
  OnJoystickShoot();
}

void InputController::OnTouchStart() {
  // A drone that blew up is not replaced by the release of the touch in progress.
  if (GetEngine().GetInput().PointerDown() && Drone::exploded) Drone::exploded = false;
}

void InputController::OnTouchHold() {
  const engine::Input& input = GetEngine().GetInput();
  // The frame of a release is left to OnTouchRelease.
  if (!input.PointerHeld() || input.PointerUp() || _controlMethod) return;
  // While the build room's palette is shown, taps place objects instead.
  if (BuildController::BuildingNow()) return;
  WeaponController* controller = Controller();
  if (!controller || !IsType(controller->ActiveWeapon(), Weapon::WeaponType::HOLDTOFIRE)) return;
  // Sliding onto the interface stops the weapon without ending the touch; sliding off it while
  // still holding fires again.
  if (IsPointerOverInterface())
    controller->StopFiringWeapon();
  else
    FireWeapon();
}

void InputController::OnTouchRelease() {
  if (!GetEngine().GetInput().PointerUp()) return;
  // Stored before the early returns, so SetJoystickShoot can rely on it. If frame 120's release is
  // handled here and the button event follows in frame 120, that event fires and stops at once; if
  // the event comes first, the stop below ends the shot.
  _releaseFrame = engine::Time::FrameCount();
  WeaponController* controller = Controller();
  if (!controller) return;
  Weapon* weapon = controller->ActiveWeapon();
  if (!_controlMethod && weapon && !IsPointerOverInterface() && !BuildController::BuildingNow()) {
    switch (weapon->weaponType) {
      case Weapon::WeaponType::CONTROLLABLE:
        if (!Drone::exploded) FireWeapon();
        break;
      case Weapon::WeaponType::HOLDTOFIRE:
        controller->StopFiringWeapon();
        break;
      default:
        FireWeapon();
        break;
    }
  }
  // A release always ends a hold-to-fire weapon, also over the interface or in joystick
  // aiming.
  if (IsType(controller->ActiveWeapon(), Weapon::WeaponType::HOLDTOFIRE))
    controller->StopFiringWeapon();
}

void InputController::OnJoystickShoot() {
  WeaponController* controller = Controller();
  if (!controller || !_joystickShoot) return;
  // Other weapons wait for the button's release, which SetJoystickShoot handles.
  if (IsType(controller->ActiveWeapon(), Weapon::WeaponType::HOLDTOFIRE)) FireWeapon();
}

}  // namespace Brakkon
