#pragma once
// A clickable button: a click (pointer released over the button it went down on) raises
// onClick while the button is interactable.

#include <vector>

#include "engine/core/event.h"
#include "engine/ui/persistent_call.h"
#include "engine/ui/selectable.h"

namespace engine {

class Button final : public Selectable, public PointerClickReceiver {
  BRAKKON_COMPONENT(Button)

 public:
  /// Listeners in subscription order; copies of the button start with none.
  Event<> onClick;
  /// Calls wired in the content file ("onClick"), run before the listeners.
  std::vector<PersistentCall> onClickCalls;

  template <class F>
  static void DeclareFields(F& f) {
    Selectable::DeclareFields(f);
    f("onClick", &Button::onClickCalls);
  }

  /// Presses the button as a click would (scripts, keyboard shortcuts). Does nothing while it
  /// is not interactable.
  void Press();
  void OnPointerClick(const PointerEvent& event) override;
};

}  // namespace engine
