#pragma once
// The gravity panel (buttons, each with its multiplier, one highlighted) and the gravity
// slider, both driving the scene's GravityController.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace Brakkon {

class GravityController;

class UIGravity : public engine::Component {
  BRAKKON_COMPONENT(UIGravity)

 public:
  engine::Ref<GravityController> gravityController;
  engine::Ref<engine::Image> defaultSelectedButton;
  engine::Ref<engine::Image> currentSelectedButton;

  /// The toolbar button `button` opens or closes the panel.
  void ToggleButton(engine::Image& button);
  void OnButtonClickSetGravity(float value);
  void SetButtonSelected(engine::Image* button);
  void ResetRoom();

  void OnEnable() override;
  void OnDisable() override;
};

class UISliderGravity : public engine::Component {
  BRAKKON_COMPONENT(UISliderGravity)

 public:
  engine::Ref<GravityController> gravityController;
  engine::Ref<engine::Text> textValue;
  engine::Ref<engine::Slider> slider;

  void SliderChanged(float value);
  void OnButtonClickSetGravity(float value);
  void SetZeroGravity();
  void ResetValue();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Brakkon
