/*
 * Moves the tunnel in steps of `dt` from where each piece stands, but places the front and the
 * camera directly from game time, so their sway gathers no error.
 */
#include "world/subway_background.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "platform/camera_shake/camera_shaker.h"

namespace Brakkon {

void SubwayBackground::Awake() {
  if (engine::Transform* front = trainFront.Get()) trainFrontPos = front->GetLocalPosition();
}

void SubwayBackground::Update() {
  Advance(engine::Time::DeltaTime(), engine::Time::GameTime());
}

void SubwayBackground::Advance(float dt, double t) {
  const engine::Transform* start = startPoint.Get();
  const engine::Transform* end = endPoint.Get();
  for (const engine::Ref<engine::Transform>& ref : tunnelPieces) {
    engine::Transform* piece = ref.Get();
    if (!piece) continue;
    const engine::Vec3 backward = -piece->Forward();
    engine::Vec3 p = piece->GetPosition() + backward * (kTunnelSpeed * dt);
    // Assumes travel towards lower z. With the end at z -50, a piece reaching -50.3 restarts 0.3 m
    // behind the start point, which keeps the spacing between pieces.
    if (start && end && p.z < end->GetPosition().z) {
      // Back in at the start, as far beyond it as the piece went past the end.
      const float overshoot = end->GetPosition().z - p.z;
      p = start->GetPosition() + backward * overshoot;
    }
    piece->SetPosition(p);
  }
  const float time = static_cast<float>(t);
  if (platform::CameraShaker* shaker = platform::CameraShaker::instance.Get())
    shaker->trainOffset = {kCameraRock * std::sin(time), 0, 0};
  // The 1.5 radian lead keeps the front out of step with the camera.
  if (engine::Transform* front = trainFront.Get())
    front->SetLocalPosition(trainFrontPos + engine::Vec3{kFrontSway * std::sin(time + 1.5f), 0, 0});
}

// The shaker is shared, and would keep the last offset once Update stops.
void SubwayBackground::OnDisable() {
  if (platform::CameraShaker* shaker = platform::CameraShaker::instance.Get())
    shaker->trainOffset = {};
}

}  // namespace Brakkon
