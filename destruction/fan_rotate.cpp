/*
 * Turns the object each physics step by speed times step length: 500 degrees per second over 0.02
 * s gives 10 degrees.
 */
#include "destruction/fan_rotate.h"

#include "engine/core/time.h"

namespace Brakkon {

void FanRotate::FixedUpdate() {
  const float degrees = _rotateSpeed * engine::Time::DeltaTime();
  engine::Vec3 euler{};
  switch (_rotationAxis) {
    case Axis::X:
      euler.x = degrees;
      break;
    case Axis::Y:
      euler.y = degrees;
      break;
    case Axis::Z:
      euler.z = degrees;
      break;
  }
  GetTransform().Rotate(euler);
}

}  // namespace Brakkon
