#pragma once
// InputController: turns the player's touches into weapon actions. Every frame it reads the
// primary pointer, ignores pointers over the interface, casts a ray into the room and hands
// the hit to the WeaponController. It alone decides when a weapon fires, stops or is re-aimed.
//
// Touch aiming (ControlMethod false): the ray goes from the camera through the touch;
// hold-to-fire weapons fire every frame while the touch is held, every other weapon when it
// is released. Joystick aiming (ControlMethod true): touches on the room do nothing; the
// JoystickShoot button fires through the reticle once when released, and every frame while
// held for hold-to-fire weapons. A release always stops a hold-to-fire weapon.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"

namespace Brakkon {

class WeaponController;

class InputController : public engine::Component {
  BRAKKON_COMPONENT(InputController)

 public:
  /// The scene's controller, set when it is created; empty once it is destroyed.
  static inline engine::Ref<InputController> instance;

  /// Screen-space reticles of joystick aiming: their positions are screen pixels.
  engine::Ref<engine::Transform> SniperReticle;
  engine::Ref<engine::Transform> NormalReticle;
  /// The reticle used for the last joystick-aimed ray.
  engine::Ref<engine::Transform> reticle;

  template <class F>
  static void DeclareFields(F& f) {
    f("SniperReticle", &InputController::SniperReticle);
    f("NormalReticle", &InputController::NormalReticle);
  }

  /// False: touch aiming. True: joystick aiming.
  bool ControlMethod() const { return _controlMethod; }
  /// Sets ControlMethod (the HUD shows or hides the joystick panel).
  void SetControls(bool value);
  /// The fire button went down (true) or up (false); its release fires once.
  void SetJoystickShoot(bool state);
  /// Casts the aiming ray (touch or reticle) and hands its hit to the weapon controller,
  /// also when it hit nothing.
  void FireWeapon();
  /// The ray from the camera through the pointer.
  engine::RaycastHit GetRaycastPoint() const;
  /// The ray from the main camera through the reticle of the selected weapon.
  engine::RaycastHit GetControlRaycastPoint();
  /// The mouse or the first touch is over an interface element, or the selected interface
  /// object lies on the interface layer (a pressed button stays selected).
  static bool IsPointerOverInterface();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void OnTouchStart();
  void OnTouchHold();
  void OnTouchRelease();
  void OnJoystickShoot();
  WeaponController* Controller() const;

  engine::Ref<WeaponController> _weaponController;
  engine::Ref<engine::Camera> _camera;
  bool _joystickShoot = false;
  bool _controlMethod = false;
  /// The frame whose pointer release this controller has handled.
  uint64_t _releaseFrame = 0;
};

}  // namespace Brakkon
