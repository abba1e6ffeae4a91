/*
 * Reduces pointer and selection callbacks to one state and shows it as a tint on the target
 * graphic. The callbacks only set flags; the colour follows when RefreshVisual next runs, except
 * in OnDisable, which resets it at once.
 */
#include "engine/ui/selectable.h"

#include "engine/core/scene_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

bool Selectable::IsInteractable() const {
  return interactable && IsActiveAndEnabled() &&
         CanvasGroup::StateOf(GetSceneObject()).interactable;
}

// The order of the tests is the priority. A press also selects, so after release the control shows
// Selected, even with the pointer still over it.
Selectable::State Selectable::CurrentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (_pointerDown) return State::Pressed;
  if (_hasSelection) return State::Selected;
  if (_pointerInside) return State::Highlighted;
  return State::Normal;
}

void Selectable::Select() {
  if (EventSystem* es = EventSystem::Current()) es->SetSelectedGameObject(&GetSceneObject());
}

void Selectable::RefreshVisual(bool groupsInteractable) {
  if (transition != Transition::ColorTint) return;
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  Color c;
  // The caller passes in the groups' answer, and a false one settles the colour before any state
  // is worked out.
  if (!interactable || !groupsInteractable) {
    c = colors.disabledColor;
  } else {
    switch (CurrentState()) {
      case State::Pressed:
        c = colors.pressedColor;
        break;
      case State::Selected:
        c = colors.selectedColor;
        break;
      case State::Highlighted:
        c = colors.highlightedColor;
        break;
      case State::Disabled:
        c = colors.disabledColor;
        break;
      case State::Normal:
        c = colors.normalColor;
        break;
    }
  }
  // Alpha is scaled too: a multiplier of 0.5 turns the default disabled alpha of 0.5 into 0.25.
  const float m = colors.colorMultiplier;
  g->SetTint({c.r * m, c.g * m, c.b * m, c.a * m});
}

void Selectable::Awake() {
  if (targetGraphic.Unset()) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
  // Otherwise a control disabled in mid-press would come back still pressed.
  _pointerDown = _pointerInside = _hasSelection = false;
  if (Graphic* g = targetGraphic.Get(); g && transition == Transition::ColorTint)
    g->SetTint(colors.normalColor);
}

void Selectable::OnPointerDown(const PointerEvent&) {
  if (!IsInteractable()) return;
  Select();
  _pointerDown = true;
}

void Selectable::OnPointerUp(const PointerEvent&) {
  // There is no interactable test here, so a press ends even if the control was switched off
  // meanwhile.
  _pointerDown = false;
}

void Selectable::OnPointerEnter(const PointerEvent&) {
  _pointerInside = true;
}

void Selectable::OnPointerExit(const PointerEvent&) {
  _pointerInside = false;
}

void Selectable::OnSelect() {
  _hasSelection = true;
}

void Selectable::OnDeselect() {
  _hasSelection = false;
}

}  // namespace engine
