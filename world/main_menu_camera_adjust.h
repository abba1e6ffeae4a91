#pragma once
// MainMenuCameraAdjust: widens the main menu's camera to 55 degrees on screens narrower
// than 3:2, when its scene starts.

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace Brakkon {

class MainMenuCameraAdjust : public engine::Component {
  BRAKKON_COMPONENT(MainMenuCameraAdjust)

 public:
  /// The menu's field of view on narrow screens (degrees).
  static constexpr float kNarrowScreenFov = 55.0f;

  void Start() override;

  template <class F>
  static void DeclareFields(F&) {}
};

}  // namespace Brakkon
