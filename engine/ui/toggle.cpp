/*
 * Holds the switch's state and routes changes made by clicks or setters through Apply, which
 * checks the group's rule, stores the state, updates the graphic, tells the group and then
 * notifies listeners. Membership of the group follows the enabled state.
 */
#include "engine/ui/toggle.h"

#include "engine/core/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toggle_group.h"

namespace engine {

void Toggle::SetIsOn(bool on) {
  Apply(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  Apply(on, false);
}

void Toggle::Apply(bool on, bool notify) {
  // Setting the current state again raises no event and leaves the group alone.
  if (on == _isOn) return;
  ToggleGroup* g = group.Get();
  if (!on && g && g->IsActiveAndEnabled() && !g->allowSwitchOff) {
    // The last one on stays on.
    bool otherOn = false;
    std::vector<Toggle*> toggles;
    g->Toggles(toggles);
    for (Toggle* t : toggles)
      if (t != this && t->_isOn) otherOn = true;
    if (!otherOn) return;
  }
  _isOn = on;
  UpdateVisuals();
  // The others go off first: with A on, turning B on raises A's false before B's true. The notify
  // flag covers this toggle only.
  if (on && g && g->IsActiveAndEnabled()) g->NotifyToggleOn(*this);
  if (notify) Notify();
}

void Toggle::Notify() {
  ActionValue v;
  v.kind = ActionArg::Bool;
  v.boolValue = _isOn;
  InvokeCalls(onValueChangedCalls, v, GetSceneObject().GetName());
  onValueChanged.Raise(_isOn);
}

void Toggle::UpdateVisuals() {
  if (Graphic* g = graphic.Get()) g->SetEnabled(_isOn);
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
  if (ToggleGroup* old = group.Get()) old->Unregister(*this);
  group = newGroup;
  // A disabled toggle just stores the group; OnEnable registers it later.
  if (newGroup && IsActiveAndEnabled()) {
    newGroup->Register(*this);
    if (_isOn) newGroup->NotifyToggleOn(*this);
  }
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (!IsInteractable()) return;
  SetIsOn(!_isOn);
}

void Toggle::OnEnable() {
  if (ToggleGroup* g = group.Get()) g->Register(*this);
  // Loading writes _isOn directly, bypassing Apply, so the graphic is matched to it here.
  UpdateVisuals();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (ToggleGroup* g = group.Get()) g->Unregister(*this);
}

}  // namespace engine
