/*
 * Steers the camera rig by combining three inputs: room placement events, joystick deflection and
 * weapon zoom events. Awake fixes the unzoomed field of view and starting placement, and OnEnable
 * connects the events. From then on Update turns the rig within _clampAngle and LateUpdate removes
 * roll. _clampAngle is the limit in force: rooms and zooming out load it from _defaultClamp,
 * zooming in from _sniperClamp. _defaultFov is also the reference that tells zoomed from unzoomed,
 * so it has to be final before the first zoom.
 */
#include "world/camera_controller.h"

#include "world/room.h"
#include "world/room_controller.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "platform/camera_shake/camera_shaker.h"
#include "ui/game_ui.h"
#include "ui/joystick.h"
#include "weapons/input_controller.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace Brakkon {

void CameraController::Awake() {
  instance = this;
  // The rig's own camera; the scene's main camera if the rig has none.
  engine::Camera* camera = GetSceneObject().GetComponentInChildren<engine::Camera>(true);
  if (!camera) camera = engine::Camera::Main();
  _camera = camera;

  // Widens the stored default, not just the camera, so that zooming divides the widened value and
  // zooming out returns to it: with the initial 30 degrees, a narrow screen gets 40 unzoomed and
  // 16 zoomed.
  if (engine::Screen::Aspect() < kWideAspect) _defaultFov += kNarrowScreenExtraFov;
  if (camera) camera->fieldOfView = _defaultFov;
  _clampAngle = _defaultClamp;

  // Until a room announces its placement, the rig's loaded placement is the room's.
  _placementPosition = GetTransform().GetPosition();
  _placementRotation = GetTransform().GetRotation();
}

void CameraController::OnEnable() {
  _listening[0] = Room::onRoomCameraE.Listen(this, &CameraController::HandleLocation);
  _listening[1] = RoomController::onResetRoomE.Listen(this, &CameraController::StopShake);
  // Scenes without the HUD zoom on the weapon controller's selection event instead.
  if (GameUI::instance)
    _listening[2] = GameUI::onWeaponZoomE.Listen(this, &CameraController::CameraZoom);
  else
    _listening[2] = WeaponController::onWeaponSelectedZoomE.Listen(
        this, &CameraController::OnWeaponSelectedZoom);
}

void CameraController::OnDisable() {
  for (engine::ScopedSubscription& s : _listening)
    s.Reset();
}

// A weapon without a scope turns a true event into CameraZoom(false), so selecting one also ends a
// zoom in progress.
void CameraController::OnWeaponSelectedZoom(bool value) {
  // What the HUD does with this event: zoom only for a scoped weapon; hiding the joystick
  // panel resets the view.
  const Weapon* active =
      WeaponController::Instance ? WeaponController::Instance->ActiveWeapon() : nullptr;
  if (!value) ResetCamera();
  CameraZoom(value && active && active->IsScoped);
}

engine::Camera* CameraController::ViewCamera() const {
  return _camera.Get();
}

// Looks on the view camera first, then among the rig's children, inactive ones included, and
// finally falls back to the global shaker. The result may still be null, so callers check it.
platform::CameraShaker* CameraController::Shaker() const {
  if (engine::Camera* camera = _camera.Get()) {
    if (auto* shaker = camera->GetComponent<platform::CameraShaker>()) return shaker;
  }
  if (auto* shaker = GetSceneObject().GetComponentInChildren<platform::CameraShaker>(true))
    return shaker;
  return platform::CameraShaker::instance.Get();
}

void CameraController::HandleLocation(engine::Vec3 position, engine::Quat rotation,
                                      engine::Vec2 clamp) {
  GetTransform().SetPositionAndRotation(position, rotation);
  _placementPosition = position;
  _placementRotation = rotation;
  // Replaces the limits CameraZoom goes back to, so a later zoom out restores this room's limits,
  // not the loaded ones.
  _defaultClamp = clamp;
  _clampAngle = clamp;
}

void CameraController::StopShake() {
  if (platform::CameraShaker* shaker = Shaker()) shaker->StopAllShakes();
}

bool CameraController::IsZoomed() const {
  const engine::Camera* camera = _camera.Get();
  // Exact comparison works because zooming out assigns _defaultFov itself instead of multiplying
  // the zoomed value back, which could leave a rounding difference.
  return camera && camera->fieldOfView != _defaultFov;
}

void CameraController::CameraZoom(bool value) {
  engine::Camera* camera = _camera.Get();
  // A true that arrives while already zoomed, or without a camera, falls through to the zoom-out
  // path below.
  if (value && camera && camera->fieldOfView == _defaultFov) {
    camera->fieldOfView /= kZoomFactor;
    swayRoutine = StartRoutine(Sway());
    _clampAngle = _sniperClamp;
    return;
  }
  _clampAngle = _defaultClamp;
  if (camera) camera->fieldOfView = _defaultFov;
  if (swayRoutineRunning) {
    StopRoutine(swayRoutine);
    // Stopping the routine only prevents further shakes; the one already started has to be stopped
    // separately.
    StopShake();
    swayRoutineRunning = false;
  }
}

engine::Routine CameraController::Sway() {
  swayRoutineRunning = true;
  // One routine that shakes again every kSwaySeconds until it is stopped.
  for (;;) {
    if (platform::CameraShaker* shaker = Shaker())
      shaker->ShakeOnce(kSwayMagnitude, kSwayRoughness, kSwaySeconds, kSwaySeconds);
    co_await engine::WaitSeconds(kSwaySeconds);
  }
}

void CameraController::ResetCamera() {
  // The active room's placement; without a room, the placement last announced (or the
  // rig's loaded one).
  if (RoomController::instance) {
    if (const Room* room = RoomController::instance->GetActiveRoom()) {
      GetTransform().SetPositionAndRotation(room->CameraPositioning(), room->CameraRotation());
      return;
    }
  }
  GetTransform().SetPositionAndRotation(_placementPosition, _placementRotation);
}

// Works on angles in 0..360, where a negative limit sits just below 360. With limits -10 and 10,
// 20 becomes 10, 340 becomes 350, and -3 becomes 357 and stays there. The single 360 added covers
// angles down to -360.
float CameraController::ClampAngle(float angle, float from, float to) {
  if (angle < 0.0f) angle += 360.0f;
  if (angle > 180.0f) return std::max(angle, from + 360.0f);
  return std::min(angle, to);
}

bool CameraController::CanTurn() const {
  if (!InputController::instance || !InputController::instance->ControlMethod()) return false;
  if (WeaponController::Instance) {
    const Weapon* active = WeaponController::Instance->ActiveWeapon();
    if (active && active->weaponType == Weapon::WeaponType::CONTROLLABLE) return false;
  }
  return true;
}

void CameraController::Turn(engine::Vec2 stick, float deltaTime, float timeScale) {
  // A paused game (time scale 0) has no frame time to turn by.
  if (timeScale <= 0.0f) return;
  const engine::Vec3 angles = GetTransform().GetEulerAngles();
  // Dividing by the time scale turns game time back into real time: at full deflection, speed 25
  // and scale 0.5, a 0.01 s game frame turns 0.5 degrees, as a 0.02 s frame does at normal speed.
  // Pushing the stick up lowers the pitch angle.
  float pitch = angles.x - stick.y * deltaTime * _lookSpeed / timeScale;
  float yaw = stick.x * deltaTime * _lookSpeed / timeScale + angles.y;
  pitch = ClampAngle(pitch, -_clampAngle.x, _clampAngle.x);
  yaw = ClampAngle(yaw, -_clampAngle.y, _clampAngle.y);
  GetTransform().SetEulerAngles({pitch, yaw, angles.z});
}

void CameraController::Update() {
  if (!CanTurn()) return;
  const engine::Vec2 stick{Joystick::_movementDir.x, Joystick::_movementDir.y};
  const engine::Clock& clock = GetEngine().GetClock();
  Turn(stick, clock.DeltaTime(), clock.TimeScale());
}

// Turn carries the roll over unchanged; it is cleared here, after Update, in local angles.
void CameraController::LateUpdate() {
  const engine::Vec3 angles = GetTransform().GetLocalEulerAngles();
  GetTransform().SetLocalEulerAngles({angles.x, angles.y, 0.0f});
}

}  // namespace Brakkon
