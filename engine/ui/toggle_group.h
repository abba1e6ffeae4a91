#pragma once
// Keeps at most one of its toggles on. With allowSwitchOff false, one is always on: the last
// one on cannot be clicked off.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class Toggle;

class ToggleGroup final : public Component {
  BRAKKON_COMPONENT(ToggleGroup)

 public:
  bool allowSwitchOff = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("allowSwitchOff", &ToggleGroup::allowSwitchOff);
  }

  /// The toggles registered with the group (enabled ones that name it).
  void Toggles(std::vector<Toggle*>& out) const;
  /// True when any registered toggle is on.
  bool AnyTogglesOn() const;
  /// Switches every toggle off (when allowSwitchOff), notifying each that changes.
  void SetAllTogglesOff();

  void Start() override;

 private:
  friend class Toggle;
  void Register(Toggle& toggle);
  void Unregister(Toggle& toggle);
  /// `on` was just switched on: switch the others off.
  void NotifyToggleOn(Toggle& on);
  /// Makes the group valid: one on when switching off is not allowed, never two.
  void EnsureValidState();

  std::vector<Ref<Toggle>> _toggles;
};

}  // namespace engine
