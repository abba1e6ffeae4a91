#pragma once
// SubwayBackground: the subway room's ride. Every frame the tunnel pieces stream backwards
// past the windows at 20 m/s and loop from the end point back to the start point without a
// gap, the train's front sways from side to side, and the camera rocks with the train
// through the camera-shake service's train offset. The offset is cleared when the room goes,
// so the next room's camera stands still.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class Transform;
}

namespace Brakkon {

class SubwayBackground : public engine::Component {
  BRAKKON_COMPONENT(SubwayBackground)

 public:
  static constexpr float kTunnelSpeed = 20.0f;  // m/s
  static constexpr float kCameraRock = 0.1f;    // m
  static constexpr float kFrontSway = 0.125f;   // m

  /// Each moves along its own backward direction (minus its forward axis).
  std::vector<engine::Ref<engine::Transform>> tunnelPieces;
  /// Where a piece comes back in, and where it leaves (only the z of the end is used).
  engine::Ref<engine::Transform> startPoint, endPoint;
  engine::Ref<engine::Transform> trainFront;
  /// The front's local position when the component was created.
  engine::Vec3 trainFrontPos;

  template <class F>
  static void DeclareFields(F& f) {
    f("tunnelPieces", &SubwayBackground::tunnelPieces);
    f("startPoint", &SubwayBackground::startPoint);
    f("endPoint", &SubwayBackground::endPoint);
    f("trainFront", &SubwayBackground::trainFront);
  }

  /// Moves the tunnel by `dt` seconds and places the front and the camera for game time `t`.
  void Advance(float dt, double t);

  void Awake() override;
  void Update() override;
  void OnDisable() override;
};

}  // namespace Brakkon
