/*
 * Tracks the enabled toggles that joined the group and switches the others off when one turns on.
 * Toggles call in to register, unregister and report turning on, while the refusal to switch off
 * the last one sits in Toggle::Apply.
 */
#include "engine/ui/toggle_group.h"

#include <algorithm>

#include "engine/ui/toggle.h"

namespace engine {

// Appends to `out` without clearing it, and skips references whose toggle is gone.
void ToggleGroup::Toggles(std::vector<Toggle*>& out) const {
  for (const Ref<Toggle>& r : _toggles)
    if (Toggle* t = r.Get()) out.push_back(t);
}

bool ToggleGroup::AnyTogglesOn() const {
  for (const Ref<Toggle>& r : _toggles)
    if (Toggle* t = r.Get(); t && t->IsOn()) return true;
  return false;
}

void ToggleGroup::SetAllTogglesOff() {
  const bool allow = allowSwitchOff;
  // Lifted for the loop, as Toggle::Apply would otherwise refuse to switch off the last one.
  allowSwitchOff = true;
  std::vector<Toggle*> toggles;
  Toggles(toggles);
  for (Toggle* t : toggles)
    t->SetIsOn(false);
  allowSwitchOff = allow;
}

void ToggleGroup::Start() {
  EnsureValidState();
}

void ToggleGroup::Register(Toggle& toggle) {
  for (const Ref<Toggle>& r : _toggles)
    if (r.Get() == &toggle) return;
  // Registering is also when references to destroyed toggles are dropped.
  std::erase_if(_toggles, [](const Ref<Toggle>& r) { return !r; });
  _toggles.emplace_back(&toggle);
}

void ToggleGroup::Unregister(Toggle& toggle) {
  std::erase_if(_toggles, [&](const Ref<Toggle>& r) { return !r || r.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& on) {
  std::vector<Toggle*> toggles;
  Toggles(toggles);
  for (Toggle* t : toggles)
    if (t != &on && t->_isOn) {
      // Direct change: the group rule must not refuse switching these off.
      t->_isOn = false;
      // Bypassing Apply means its visual update and notification must be repeated here.
      t->UpdateVisuals();
      t->Notify();
    }
}

void ToggleGroup::EnsureValidState() {
  std::vector<Toggle*> toggles;
  Toggles(toggles);
  Toggle* firstOn = nullptr;
  for (Toggle* t : toggles)
    if (t->IsOn()) {
      firstOn = t;
      break;
    }
  if (!firstOn && !allowSwitchOff && !toggles.empty()) {
    toggles.front()->SetIsOn(true);
    return;
  }
  // The earliest registered wins: with B and C on in A, B, C, B stays on and C is switched off.
  if (firstOn) NotifyToggleOn(*firstOn);
}

}  // namespace engine
