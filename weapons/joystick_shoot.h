#pragma once
// JoystickShoot: the fire button of joystick aiming. Its pointer-down and pointer-up
// notifications (the event system sends them to the button's element) start and stop
// shooting, which it announces through one static event; InputController listens.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_event.h"

namespace Brakkon {

class JoystickShoot : public engine::Component,
                      public engine::PointerDownReceiver,
                      public engine::PointerUpReceiver {
  BRAKKON_COMPONENT(JoystickShoot)

 public:
  /// true when the button goes down, false when it is released.
  static inline engine::Event<bool> onJoystickShoot;

  /// Raises onJoystickShoot(true) if anyone listens.
  void StartShooting();
  /// Raises onJoystickShoot(false) if anyone listens.
  void Stophooting();

  void OnPointerDown(const engine::PointerEvent& event) override;
  void OnPointerUp(const engine::PointerEvent& event) override;
};

}  // namespace Brakkon
