/*
 * Connects a button component to the engine::Button on its object and reports presses. Start
 * subscribes the private Clicked and OnDestroy removes it; Clicked logs the object's name before
 * the virtual OnButtonPressed, so an override that leaves out the base is still logged but raises
 * no base event. The two classes share the hook templates, yet each has its own event.
 */
#include "ui/ui_button.h"

#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"

namespace Brakkon {

void LogUiPressed(const std::string& name) {
  engine::EventLog::Write("ui_pressed", {{"name", std::string_view(name)}});
}

}  // namespace Brakkon

namespace {

// Both bases hook their object's button the same way.
template <class Base>
void Hook(Base& self, engine::Ref<engine::Button>& btn, void (Base::*clicked)()) {
  // Without a button on the object btn becomes null, and unhooking or setting interactable later
  // does nothing.
  engine::Button* button = self.template GetComponent<engine::Button>();
  btn = button;
  if (button) button->onClick.Subscribe(&self, clicked);
}

// Works through the stored reference, so btn must still name the button that Hook subscribed to.
template <class Base>
void Unhook(Base& self, engine::Ref<engine::Button>& btn, void (Base::*clicked)()) {
  if (engine::Button* button = btn.Get()) button->onClick.Unsubscribe(&self, clicked);
}

}  // namespace

void UIButton::Start() {
  Hook(*this, btn, &UIButton::Clicked);
}

void UIButton::OnDestroy() {
  Unhook(*this, btn, &UIButton::Clicked);
}

void UIButton::Clicked() {
  Brakkon::LogUiPressed(GetSceneObject().GetName());
  OnButtonPressed();
}

void UIButton::OnButtonPressed() {
  onUIButtonPressedE.Raise();
}

void UIButton::OnButtonInteractable(bool value) {
  if (engine::Button* button = btn.Get()) button->interactable = value;
}

namespace Brakkon {

void UIButton::Start() {
  Hook(*this, btn, &UIButton::Clicked);
}

void UIButton::OnDestroy() {
  Unhook(*this, btn, &UIButton::Clicked);
}

void UIButton::Clicked() {
  LogUiPressed(GetSceneObject().GetName());
  OnButtonPressed();
}

void UIButton::OnButtonPressed() {
  onUIButtonPressedE.Raise();
}

void UIButton::OnButtonInteractable(bool value) {
  if (engine::Button* button = btn.Get()) button->interactable = value;
}

}  // namespace Brakkon
