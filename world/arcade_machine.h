#pragma once
// ArcadeMachine: on the breakable arcade cabinet. Breaking the cabinet the first time unlocks
// the arcade mini-game for good (the saved progress and the setting "RaptorUnlocked") and
// pops up the HUD's arcade window; breaking it again later changes nothing and opens
// nothing, though a missing setting is added. Writes minigame_unlocked.

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace Brakkon {

class ArcadeMachine : public engine::Component {
  BRAKKON_COMPONENT(ArcadeMachine)

 public:
  /// For the HUD's window handler; the machine opens the window itself and does not raise it.
  static inline engine::Event<> onArcadeInteractedHandlerE;

  /// Called by the cabinet's Breakable when it breaks.
  void ArcadeInteraction();
};

}  // namespace Brakkon
