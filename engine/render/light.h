#pragma once
// Directional and point lights. A directional light shines along its object's forward.

#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/render/render_frame.h"

namespace engine {

template <>
struct EnumNames<LightType> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 2> kNames{"Directional", "Point"};
  static constexpr std::array<LightType, 2> kValues{LightType::Directional, LightType::Point};
};

class Light final : public Component {
  BRAKKON_COMPONENT(Light)

 public:
  ~Light() override;

  LightType type = LightType::Directional;
  Color color = Color::White();
  float intensity = 1.0f;
  float range = 10.0f;  // point lights, m

  void OnEnable() override;
  void OnDisable() override;

  /// What the renderer needs of this light.
  LightData Data() const;

  template <class F>
  static void DeclareFields(F& f) {
    f("lightType", &Light::type);  // "type" names the component in content files
    f("color", &Light::color);
    f("intensity", &Light::intensity);
    f("range", &Light::range);
  }
};

}  // namespace engine
