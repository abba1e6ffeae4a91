#pragma once
// An on/off switch. A click flips it (within a toggle group, turning one on turns the others
// off); every change of state raises onValueChanged(isOn). The optional graphic (a check
// mark) is shown only while the toggle is on.

#include <vector>

#include "engine/core/event.h"
#include "engine/ui/persistent_call.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle_group.h"

namespace engine {

class ToggleGroup;

class Toggle final : public Selectable, public PointerClickReceiver {
  BRAKKON_COMPONENT(Toggle)

 public:
  /// Shown while on.
  Ref<Graphic> graphic;
  /// At most one toggle of a group is on. Set from code with SetGroup.
  Ref<ToggleGroup> group;
  Event<bool> onValueChanged;
  /// Calls wired in the content file ("onValueChanged"; "dynamic" passes the new state).
  std::vector<PersistentCall> onValueChangedCalls;

  template <class F>
  static void DeclareFields(F& f) {
    Selectable::DeclareFields(f);
    f("isOn", &Toggle::_isOn);
    f("graphic", &Toggle::graphic);
    f("group", &Toggle::group);
    f("onValueChanged", &Toggle::onValueChangedCalls);
  }

  bool IsOn() const { return _isOn; }
  /// Changes the state; raises onValueChanged when it changed. Turning on switches the rest
  /// of the group off; turning off is refused when the group needs one toggle on.
  void SetIsOn(bool on);
  /// Changes the state without notifying (initial set-up).
  void SetIsOnWithoutNotify(bool on);

  /// Shows the graphic while on, hides it while off (the canvas does this at each layout).
  void UpdateVisuals();
  /// Moves the toggle to another group (nullptr: none); turning on follows the new group.
  void SetGroup(ToggleGroup* newGroup);

  void OnPointerClick(const PointerEvent& event) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ToggleGroup;
  void Apply(bool on, bool notify);
  void Notify();
  bool _isOn = false;
};

}  // namespace engine
