#pragma once
// UIButtonDetonate: the detonate button for launched remote charges. A press (a click of the
// Button on the same object) raises onDetonationInvokedE, on which the weapon controller
// detonates every charge, and hides the button until the next charge is thrown. Main thread
// only.

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace Brakkon {

class UIButtonDetonate : public engine::Component {
  BRAKKON_COMPONENT(UIButtonDetonate)

 public:
  /// The player asked for the charges to go off.
  static inline engine::Event<> onDetonationInvokedE;

  template <class F>
  static void DeclareFields(F&) {}

  /// Raises onDetonationInvokedE, then hides this button's object.
  void OnButtonPressed();

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Subscription _click;
};

}  // namespace Brakkon
