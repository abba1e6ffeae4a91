/*
 * Trigger callbacks raise a flag, Update turns it into a rising or falling level for the shader,
 * and LateUpdate drops the flag.
 */
#include "destruction/hologram.h"

#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/render/shader.h"

namespace Brakkon {

void Hologram::Disturb(float value) {
  engine::Shader::SetGlobalFloat(engine::shader_ids::Disturb(), value);
}

void Hologram::Awake() {
  objectDetected = false;
}

void Hologram::OnEnable() {
  // The shared shader value, not in Awake: a room copy prepared ahead wakes before it shows.
  Disturb(0);
}

void Hologram::Update() {
  const float dt = engine::Time::DeltaTime();
  // The rise eases towards the maximum, but the fade is linear: at 0.5 per second, 1 reaches 0 in
  // two seconds.
  if (objectDetected)
    currentDisturb = engine::mathf::Lerp(currentDisturb, maxDisturbedValue, dt * disturbUpSpeed);
  else
    currentDisturb = engine::mathf::Clamp01(currentDisturb - dt * disturbDownSpeed);
  Disturb(engine::mathf::Clamp01(currentDisturb));
}

void Hologram::LateUpdate() {
  // OnTriggerStay has to raise it again, so detection lapses even without an exit callback.
  objectDetected = false;
}

void Hologram::OnTriggerEnter(engine::Collider&) {
  objectDetected = true;
}

void Hologram::OnTriggerStay(engine::Collider&) {
  objectDetected = true;
}

void Hologram::OnTriggerExit(engine::Collider&) {
  objectDetected = false;
}

}  // namespace Brakkon
