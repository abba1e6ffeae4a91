#pragma once
// The room's main light, which weapons flash: a flash raises its intensity and it eases
// back to its resting intensity over a fraction of a second.

#include "engine/core/component.h"
#include "engine/render/light.h"

namespace Brakkon {

class SceneLight final : public engine::Component {
  BRAKKON_COMPONENT(SceneLight)

 public:
  /// The light that weapons flash: that of the most recently enabled SceneLight.
  static inline engine::Ref<engine::Light> _light;
  /// The resting intensity, read when the component is created.
  float _intensity = 1.0f;

  /// Flashes the main light by `amt`: a directional light stays within 0..2, any other
  /// light has no limit. Does nothing when the room has no main light.
  static void ChangeLightIntensity(float amt);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
};

}  // namespace Brakkon
