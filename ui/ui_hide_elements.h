#pragma once
// Hiding the HUD: the hide button fades every HUD part out over half a second of real time
// (they stop taking touches) and back in on the next press; the hide button itself stays.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "ui/ui_button.h"

namespace Quillmoor::UI {

class UIHideElements : public engine::Component {
  BRAKKON_COMPONENT(UIHideElements)

 public:
  enum class UILayout : int32_t { Default = 0, Hide = 1 };
  static inline engine::Ref<UIHideElements> instance;

  std::vector<engine::Ref<engine::CanvasGroup>> _objectsToFade;
  engine::Ref<engine::CanvasGroup> _uiHideButton;
  engine::Ref<engine::Image> _uiHideButtonImage;
  UILayout _currentLayout = UILayout::Default;
  UILayout _targetLayout = UILayout::Default;
  float _transition = 0;

  void SetLayout(int _layoutIndex);
  bool IsInTransition() const { return _transition > 0.0001f && _transition < 0.9999f; }
  void Step(float realSeconds);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

class UIButtonHideElements : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonHideElements)

 public:
  static inline engine::Event<int> onButtonPressedE;
  engine::Ref<UIHideElements> _uiHideElements;
  void OnButtonPressed() override;
};

}  // namespace Quillmoor::UI
