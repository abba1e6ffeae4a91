#include "weapons/joystick_shoot.h"

namespace Brakkon {

void JoystickShoot::StartShooting() {
  onJoystickShoot.Raise(true);
}

void JoystickShoot::Stophooting() {
  onJoystickShoot.Raise(false);
}

void JoystickShoot::OnPointerDown(const engine::PointerEvent&) {
  if (IsActiveAndEnabled()) StartShooting();
}

void JoystickShoot::OnPointerUp(const engine::PointerEvent&) {
  // Also when disabled meanwhile: a held button must always be let go.
  Stophooting();
}

}  // namespace Brakkon
