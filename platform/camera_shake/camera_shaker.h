#pragma once
// The camera-shake service: a component on the camera that sets the camera's local
// position and rotation every frame (after the per-frame step, in game time) to
//   rest offset + the sum of the running shakes + the train offset.
// Put the camera under a rig object and move the rig; the shaker owns the camera's local
// placement.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "platform/camera_shake/camera_shake_instance.h"

namespace platform {

class CameraShaker final : public engine::Component {
  BRAKKON_COMPONENT(CameraShaker)

 public:
  /// The shaker most recently enabled (the scene's camera); empty when none is. When it is
  /// disabled, the one enabled before it (if any) takes its place.
  static inline engine::Ref<CameraShaker> instance;

  /// Strength of a shake of magnitude 1 on position (m) and rotation (degrees), per axis.
  engine::Vec3 defaultPositionInfluence{0.15f, 0.15f, 0.15f};
  engine::Vec3 defaultRotationInfluence{1.0f, 1.0f, 1.0f};
  /// The camera's local position and Euler rotation (degrees) without any shake.
  engine::Vec3 restPositionOffset;
  engine::Vec3 restRotationOffset;
  /// Take the rest offsets from the camera's local placement when the shaker wakes, so that
  /// adding a shaker never moves the camera. Off: the rest offsets are used as set.
  bool restFromStartPlacement = true;
  /// A positional offset added to the local position every frame on top of the shakes and
  /// the rest offset (a vehicle's rocking). Set it every frame or leave it.
  engine::Vec3 trainOffset;

  /// Starts one shake: strength `magnitude`, noise speed `roughness`, fading in over
  /// `fadeInSeconds` and then out over `fadeOutSeconds`. Returns the running shake (valid
  /// until it ends; do not keep it across frames).
  CameraShakeInstance& ShakeOnce(float magnitude, float roughness, float fadeInSeconds,
                                 float fadeOutSeconds);
  /// Ends every running shake: at once, or fading out over `fadeOutSeconds`.
  void StopAllShakes(float fadeOutSeconds = 0.0f);
  int ShakeCount() const { return static_cast<int>(_shakes.size()); }
  const std::vector<CameraShakeInstance>& Shakes() const { return _shakes; }

  /// Sum of the running shakes' offsets (without rest and train offsets).
  engine::Vec3 ShakePositionOffset() const { return _shakePosition; }
  engine::Vec3 ShakeRotationOffset() const { return _shakeRotation; }

  /// Advances every shake by `dt` game seconds and places the camera (LateUpdate does this).
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("defaultPositionInfluence", &CameraShaker::defaultPositionInfluence);
    f("defaultRotationInfluence", &CameraShaker::defaultRotationInfluence);
    f("restPositionOffset", &CameraShaker::restPositionOffset);
    f("restRotationOffset", &CameraShaker::restRotationOffset);
    f("restFromStartPlacement", &CameraShaker::restFromStartPlacement);
  }

 private:
  std::vector<CameraShakeInstance> _shakes;
  engine::Vec3 _shakePosition, _shakeRotation;
  uint32_t _nextSeed = 1;
};

}  // namespace platform
