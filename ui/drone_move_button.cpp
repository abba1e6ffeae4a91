#include "ui/drone_move_button.h"

#include "ui/joystick.h"

namespace Brakkon {

void DroneMoveButton::OnPointerDown(const engine::PointerEvent&) {
  Joystick::_movementDir.z = direction;
}

void DroneMoveButton::OnPointerUp(const engine::PointerEvent&) {
  Joystick::_movementDir.z = 0;
}

void DroneMoveButton::OnDisable() {
  // A button hidden while held must not leave the drone moving.
  if (Joystick::_movementDir.z == direction) Joystick::_movementDir.z = 0;
}

}  // namespace Brakkon
