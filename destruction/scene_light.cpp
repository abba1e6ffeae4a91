#include "destruction/scene_light.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Brakkon {

void SceneLight::Awake() {
  engine::Light* light = GetComponent<engine::Light>();
  _light = light;
  if (light) _intensity = light->intensity;
}

void SceneLight::ChangeLightIntensity(float amt) {
  engine::Light* light = _light.Get();
  if (!light) return;
  if (light->type == engine::LightType::Directional)
    light->intensity = std::clamp(light->intensity + amt, 0.0f, 2.0f);
  else
    light->intensity += amt;
}

void SceneLight::Update() {
  engine::Light* light = GetComponent<engine::Light>();
  if (!light || light->intensity == _intensity) return;
  light->intensity =
      engine::mathf::Lerp(light->intensity, _intensity, engine::Time::DeltaTime() * 15);
}

}  // namespace Brakkon
