/*
 * Sums the offsets of the running shakes each frame and writes the camera's local placement from
 * them. Shakes enter through ShakeOnce, then Advance updates them and drops the finished ones;
 * LateUpdate drives it with the clock's delta. Enabled shakers sit in one static list, and its
 * last entry is mirrored in the shared instance.
 */
#include "platform/camera_shake/camera_shaker.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/transform.h"

namespace platform {
namespace {

std::vector<CameraShaker*>& Enabled() {
  static std::vector<CameraShaker*> shakers;
  return shakers;
}

}  // namespace

void CameraShaker::Awake() {
  if (!restFromStartPlacement) return;
  const engine::Transform& t = GetTransform();
  restPositionOffset = t.GetLocalPosition();
  restRotationOffset = t.GetLocalEulerAngles();
}

void CameraShaker::OnEnable() {
  auto& list = Enabled();
  // Erasing first keeps a shaker in the list once, so enabling it again only moves it to the end.
  std::erase(list, this);
  list.push_back(this);
  instance = this;
}

void CameraShaker::OnDisable() {
  auto& list = Enabled();
  std::erase(list, this);
  instance = list.empty() ? nullptr : list.back();
}

CameraShakeInstance& CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInSeconds,
                                             float fadeOutSeconds) {
  // Seeds run 7919, 15838 and so on, so successive shakes differ; unsigned overflow just wraps.
  CameraShakeInstance& shake =
      _shakes.emplace_back(magnitude, roughness, fadeInSeconds, fadeOutSeconds, _nextSeed * 7919u);
  ++_nextSeed;
  shake.positionInfluence = defaultPositionInfluence;
  shake.rotationInfluence = defaultRotationInfluence;
  return shake;
}

void CameraShaker::StopAllShakes(float fadeOutSeconds) {
  if (fadeOutSeconds <= 0.0f) {
    _shakes.clear();
  } else {
    for (CameraShakeInstance& s : _shakes)
      s.StartFadeOut(fadeOutSeconds);
  }
}

void CameraShaker::Advance(float dt) {
  _shakePosition = _shakeRotation = {};
  for (CameraShakeInstance& s : _shakes) {
    s.Update(dt);
    _shakePosition += s.PositionOffset();
    _shakeRotation += s.RotationOffset();
  }
  // Runs after the sums, so a shake's last offset still counts. Erasing can move the others, which
  // invalidates references from ShakeOnce.
  std::erase_if(_shakes, [](const CameraShakeInstance& s) { return s.Finished(); });
  engine::Transform& t = GetTransform();
  t.SetLocalPositionAndRotation(restPositionOffset + _shakePosition + trainOffset,
                                engine::Quat::Euler(restRotationOffset + _shakeRotation));
}

void CameraShaker::LateUpdate() {
  Advance(GetEngine().GetClock().DeltaTime());
}

}  // namespace platform
