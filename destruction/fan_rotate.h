#pragma once
// Turns a fan's rotor about one of its own axes every physics step. Kinematic: the rotor is
// turned, not driven by forces.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace Brakkon {

class FanRotate : public engine::Component {
  BRAKKON_COMPONENT(FanRotate)

 public:
  enum class Axis : int32_t { X = 0, Y = 1, Z = 2 };

  Axis _rotationAxis = Axis::Y;
  /// Degrees per second.
  float _rotateSpeed = 500.0f;

  void FixedUpdate() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_rotationAxis", &FanRotate::_rotationAxis);
    f("_rotateSpeed", &FanRotate::_rotateSpeed);
  }
};

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::FanRotate::Axis> {
  using T = Brakkon::FanRotate::Axis;
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames{"X", "Y", "Z"};
  static constexpr std::array<T, 3> kValues{T::X, T::Y, T::Z};
};
