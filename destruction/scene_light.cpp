/*
 * Takes the light's intensity at Awake as its resting level; ChangeLightIntensity pushes the light
 * away from it and Update eases it back.
 */
#include "destruction/scene_light.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Brakkon {

void SceneLight::Awake() {
  if (const engine::Light* light = GetComponent<engine::Light>()) _intensity = light->intensity;
}

void SceneLight::OnEnable() {
  // Not in Awake: a room copy prepared ahead wakes before it is switched on.
  _light = GetComponent<engine::Light>();
}

void SceneLight::ChangeLightIntensity(float amt) {
  engine::Light* light = _light.Get();
  if (!light) return;
  // Only a directional light is bounded: 1.5 plus 1 stops at 2, while other types take the plain
  // sum.
  if (light->type == engine::LightType::Directional)
    light->intensity = std::clamp(light->intensity + amt, 0.0f, 2.0f);
  else
    light->intensity += amt;
}

void SceneLight::Update() {
  engine::Light* light = GetComponent<engine::Light>();
  if (!light || light->intensity == _intensity) return;
  // At 60 frames a second the factor is 0.25, so each frame closes a quarter of the remaining gap.
  light->intensity =
      engine::mathf::Lerp(light->intensity, _intensity, engine::Time::DeltaTime() * 15);
}

}  // namespace Brakkon
