/*
 * Fades the HUD groups out and in as a press of the hide button toggles the layout. The press
 * raises a static event that SetLayout answers by picking a target, and Update then drives Step
 * until the current layout matches it. The two layouts being equal means that no fade is running.
 */
#include "ui/ui_hide_elements.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "ui/game_ui.h"

namespace Quillmoor::UI {

void UIHideElements::Awake() {
  instance = this;
}

void UIHideElements::OnEnable() {
  UIButtonHideElements::onButtonPressedE.Subscribe(this, &UIHideElements::SetLayout);
}

void UIHideElements::OnDisable() {
  UIButtonHideElements::onButtonPressedE.Unsubscribe(this, &UIHideElements::SetLayout);
}

void UIHideElements::SetLayout(int _layoutIndex) {
  // Before the first Step _transition is still 0 and IsInTransition says false, so this comparison
  // is what turns away a second press in that gap.
  if (_currentLayout != _targetLayout) return;
  _transition = 0;
  if (_layoutIndex != 0) return;
  _targetLayout = _currentLayout != UILayout::Hide ? UILayout::Hide : UILayout::Default;
  const Brakkon::GameUI* ui = Brakkon::GameUI::instance.Get();
  if (engine::Image* image = _uiHideButtonImage.Get(); image && ui)
    image->color = _targetLayout == UILayout::Hide ? ui->_selectedColour : ui->_unselectedColour;
  engine::EventLog::Write("hud_hidden", {{"hidden", _targetLayout == UILayout::Hide}});
}

void UIHideElements::Step(float realSeconds) {
  if (_currentLayout == _targetLayout) return;
  // At 2 per second a frame of 0.1 s adds 0.2, so a fade takes about five such frames; the clamp
  // absorbs a long frame.
  _transition = std::clamp(_transition + 2.0f * realSeconds, 0.0f, 1.0f);
  const bool hiding = _targetLayout == UILayout::Hide;
  for (const auto& group : _objectsToFade)
    if (engine::CanvasGroup* g = group.Get()) g->alpha = hiding ? 1.0f - _transition : _transition;
  if (!hiding)
    if (engine::CanvasGroup* own = _uiHideButton.Get(); own && _transition < 1)
      own->alpha = _transition;
  if (_transition < 1) return;
  for (const auto& group : _objectsToFade)
    if (engine::CanvasGroup* g = group.Get()) {
      g->blocksRaycasts = !hiding;
      g->interactable = !hiding;
    }
  if (!hiding)
    if (engine::CanvasGroup* own = _uiHideButton.Get()) {
      own->alpha = 1;
      own->blocksRaycasts = own->interactable = true;
    }
  _transition = 0;
  // Set last, since from here on Step returns at once and SetLayout accepts a new request.
  _currentLayout = _targetLayout;
}

void UIHideElements::Update() {
  Step(GetEngine().GetClock().UnscaledDeltaTime());
}

void UIButtonHideElements::OnButtonPressed() {
  UIHideElements* hide = _uiHideElements.Get();
  if (hide && hide->IsInTransition()) return;
  ::UIButton::OnButtonPressed();
  onButtonPressedE.Raise(0);
}

}  // namespace Quillmoor::UI
