/*
 * Passes gravity multipliers from a button panel and a slider to the gravity controller and keeps
 * their display in step with room resets. The slider works through its change event: SliderChanged
 * sets the gravity and writes the number. The panel sets gravity in one call and moves the
 * highlight in another, so one does not imply the other. A room reset touches just the display
 * here.
 */
#include "ui/ui_gravity.h"

#include <cstdio>

#include "engine/core/scene_object.h"
#include "ui/game_ui.h"
#include "world/gravity_controller.h"
#include "world/room_controller.h"

namespace Brakkon {

namespace {
GravityController* ControllerOf(const engine::Ref<GravityController>& ref) {
  if (GravityController* g = ref.Get()) return g;
  // The fallback is looked up anew per call and not stored in the reference.
  return GravityController::Find();
}
engine::Color Selected() {
  return GameUI::instance ? GameUI::instance->_selectedColour : ui::kSelectedColour;
}
engine::Color Unselected() {
  return GameUI::instance ? GameUI::instance->_unselectedColour : ui::kUnselectedColour;
}
}  // namespace

void UIGravity::OnEnable() {
  RoomController::onResetRoomE.Subscribe(this, &UIGravity::ResetRoom);
}

void UIGravity::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &UIGravity::ResetRoom);
}

void UIGravity::ToggleButton(engine::Image& button) {
  GravityController* gravity = ControllerOf(gravityController);
  // OnDisable stops the closed panel hearing room resets, so the highlight is brought back to the
  // default button here.
  if (gravity && gravity->defaultGravity) SetButtonSelected(defaultSelectedButton.Get());
  engine::SceneObject& panel = GetSceneObject();
  if (panel.IsActiveSelf()) {
    button.color = Unselected();
    panel.SetActive(false);
  } else {
    button.color = Selected();
    panel.SetActive(true);
  }
}

void UIGravity::OnButtonClickSetGravity(float value) {
  if (GravityController* gravity = ControllerOf(gravityController))
    gravity->SetYGravityModfier(value);
}

void UIGravity::SetButtonSelected(engine::Image* button) {
  // On the first call the default button counts as the current one, so its highlight is cleared.
  // Clearing comes before colouring, so choosing the same button twice leaves it selected.
  if (!currentSelectedButton) currentSelectedButton = defaultSelectedButton;
  if (engine::Image* current = currentSelectedButton.Get()) current->color = Unselected();
  currentSelectedButton = button;
  if (button) button->color = Selected();
}

void UIGravity::ResetRoom() {
  SetButtonSelected(defaultSelectedButton.Get());
}

void UISliderGravity::Awake() {
  if (!slider) slider = GetComponent<engine::Slider>();
}

void UISliderGravity::OnEnable() {
  if (engine::Slider* s = slider.Get())
    s->onValueChanged.Subscribe(this, &UISliderGravity::SliderChanged);
  RoomController::onResetRoomE.Subscribe(this, &UISliderGravity::ResetValue);
}

void UISliderGravity::OnDisable() {
  if (engine::Slider* s = slider.Get())
    s->onValueChanged.Unsubscribe(this, &UISliderGravity::SliderChanged);
  RoomController::onResetRoomE.Unsubscribe(this, &UISliderGravity::ResetValue);
}

void UISliderGravity::SliderChanged(float value) {
  if (GravityController* gravity = ControllerOf(gravityController))
    gravity->SetYGravityModfier(value);
  if (engine::Text* text = textValue.Get()) {
    char line[32];
    // %g drops trailing zeros, so 1 shows as "1", the same text ResetValue writes, and 0.5 as
    // "0.5".
    std::snprintf(line, sizeof line, "%g", static_cast<double>(value));
    text->text = line;
  }
}

void UISliderGravity::OnButtonClickSetGravity(float value) {
  if (GravityController* gravity = ControllerOf(gravityController))
    gravity->SetYGravityModfier(value);
}

void UISliderGravity::SetZeroGravity() {
  // Setting the slider with notification lets SliderChanged apply the gravity and update the text.
  if (engine::Slider* s = slider.Get()) s->SetValue(0);
}

void UISliderGravity::ResetValue() {
  // The slider shows the reset's gravity without applying it a second time.
  if (engine::Slider* s = slider.Get()) s->SetValueWithoutNotify(1);
  if (engine::Text* text = textValue.Get()) text->text = "1";
}

}  // namespace Brakkon
