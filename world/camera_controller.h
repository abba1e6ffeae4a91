#pragma once
// CameraController: places and steers the room view. It sits on the camera rig, the parent
// of the camera (the camera's own local placement belongs to its platform::CameraShaker),
// and turns the rig:
//   - each new room copy announces its camera placement and turning limits (HandleLocation);
//     until a room does, the rig keeps the placement and limits it was loaded with;
//   - in joystick aiming the movement stick turns the view within the limits, at the same
//     real-time speed in slow motion;
//   - scoped weapons zoom in (field of view / 2.5), narrow the limits and sway the view with
//     one slow shake every 5 seconds;
//   - screens narrower than 3:2 get a 10 degrees wider field of view;
//   - a room reset stops every shake.
// Angles are in degrees: x of a limit bounds the pitch, y the yaw, both as absolute angles
// around the world axes (the rig is a root object). Main thread only.

#include <array>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {
class Camera;
}
namespace platform {
class CameraShaker;
}

namespace Brakkon {

class CameraController : public engine::Component {
  BRAKKON_COMPONENT(CameraController)

 public:
  /// The scene's controller: set when it is created; reads empty once it has been destroyed.
  static inline engine::Ref<CameraController> instance;

  /// Aspect ratio (width / height) below which the view is widened.
  static constexpr float kWideAspect = 1.5f;
  /// How much the view is widened on such screens (degrees).
  static constexpr float kNarrowScreenExtraFov = 10.0f;
  /// The zoomed field of view is the default one divided by this.
  static constexpr float kZoomFactor = 2.5f;
  /// The sway: one shake of this magnitude and roughness, fading in and out over
  /// kSwaySeconds each, started every kSwaySeconds of game time while zoomed.
  static constexpr float kSwayMagnitude = 1.0f;
  static constexpr float kSwayRoughness = 0.25f;
  static constexpr float kSwaySeconds = 5.0f;

  /// Whether a sway has been started since the last unzoom.
  bool swayRoutineRunning = false;
  /// The sway routine while zoomed.
  engine::RoutineHandle swayRoutine;

  /// Moves and turns the rig to a room's camera placement and takes over its limits.
  void HandleLocation(engine::Vec3 position, engine::Quat rotation, engine::Vec2 clamp);
  /// Stops every running shake of the camera.
  void StopShake();
  /// true: zooms in (only from the unzoomed view); false, or true while zoomed: zooms out.
  void CameraZoom(bool value);
  /// Moves and turns the rig back to the current room's placement; the limits stay.
  void ResetCamera();
  /// Holds `angle` (degrees) between `from` (negative) and `to`: angles of 180..360 count as
  /// negative ones.
  static float ClampAngle(float angle, float from, float to);

  /// One turning step with the stick deflection `stick` (x, y in -1..1) over a frame of
  /// `deltaTime` game seconds at time scale `timeScale`, within the limits in force. Does
  /// nothing at a time scale of 0.
  void Turn(engine::Vec2 stick, float deltaTime, float timeScale);
  /// Whether the stick turns the view now: joystick aiming, and no controllable weapon
  /// selected.
  bool CanTurn() const;

  engine::Vec2 ClampAngles() const { return _clampAngle; }
  engine::Vec2 DefaultClamp() const { return _defaultClamp; }
  engine::Vec2 SniperClamp() const { return _sniperClamp; }
  float DefaultFov() const { return _defaultFov; }
  engine::Camera* ViewCamera() const;
  bool IsZoomed() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_defaultClamp", &CameraController::_defaultClamp);
    f("_sniperClamp", &CameraController::_sniperClamp);
    f("_defaultFov", &CameraController::_defaultFov);
    f("_lookSpeed", &CameraController::_lookSpeed);
  }

 private:
  engine::Routine Sway();
  platform::CameraShaker* Shaker() const;
  // Stands in for the HUD's zoom event until the HUD exists (see OnEnable).
  void OnWeaponSelectedZoom(bool value);
  /// The room's camera placements, the reset and the weapon zoom, while enabled.
  std::array<engine::ScopedSubscription, 3> _listening;

  /// The room's turning limits (pitch, yaw), from the room; the scene's until one is placed.
  engine::Vec2 _defaultClamp{10.0f, 30.0f};
  /// The limits while zoomed.
  engine::Vec2 _sniperClamp{5.0f, 15.0f};
  /// The unzoomed vertical field of view (degrees).
  float _defaultFov = 30.0f;
  /// Degrees per second per unit of stick deflection.
  float _lookSpeed = 25.0f;

  engine::Ref<engine::Camera> _camera;
  engine::Vec2 _clampAngle;
  // The current room's placement, for ResetCamera.
  engine::Vec3 _placementPosition;
  engine::Quat _placementRotation = engine::Quat::Identity();
};

}  // namespace Brakkon
