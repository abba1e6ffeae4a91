/*
 * Moves the camera towards its target, and background layers along with the camera, once per fixed
 * step. Start records the positions that later steps measure from, so the objects must be in place
 * before it runs.
 */
#include "minigame/camera_control.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/render/camera.h"

namespace Raptor_Game {

void CameraControl::Start() {
  if (engine::Transform* target = _followTarget.Get())
    _offset = GetTransform().GetPosition() - target->GetPosition();
}

void CameraControl::FixedUpdate() {
  engine::Transform* target = _followTarget.Get();
  if (!target) return;
  const float dt = GetEngine().GetClock().FixedDeltaTime();
  const engine::Vec3 p = GetTransform().GetPosition();
  // At 50 steps a second 5 * dt is 0.1, so a tenth of the gap closes each step; the clamp prevents
  // overshoot when dt exceeds 0.2.
  GetTransform().SetPosition(p + (target->GetPosition() + _offset - p) *
                                     std::clamp(5 * dt, 0.0f, 1.0f));
}

void Parallax::Start() {
  const engine::Vec3 p = GetTransform().GetPosition();
  _startPos = p.x;
  _startHeight = p.y;
  if (!_camera) {
    if (engine::Camera* main = engine::Camera::Main()) _camera = &main->GetTransform();
  }
  if (engine::Transform* cam = _camera.Get()) _cameraStartHeight = cam->GetPosition().y;
}

void Parallax::FixedUpdate() {
  engine::Transform* cam = _camera.Get();
  if (!cam) return;
  const engine::Vec3 c = cam->GetPosition();
  engine::Vec3 p = GetTransform().GetPosition();
  // The camera's x counts from the world's origin, not from where it began: amount 0.5, start 3
  // and camera x 10 give 8.
  p.x = c.x * _parallaxAmount + _startPos;
  // The tower is endless upwards: the layers keep in view, drifting a little against the climb.
  p.y = _startHeight + (c.y - _cameraStartHeight) * verticalAmount;
  GetTransform().SetPosition(p);
}

}  // namespace Raptor_Game
