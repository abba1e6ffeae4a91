/*
 * Turns the cabinet's breaking into a lasting unlock, kept both in the saved progress and in a
 * setting.
 */
#include "world/arcade_machine.h"

#include "engine/core/event_log.h"
#include "engine/storage/settings_store.h"
#include "services/persistence_controller.h"
#include "ui/game_ui.h"
#include "ui/tweens.h"

namespace Brakkon {

void ArcadeMachine::ArcadeInteraction() {
  if (!PersistenceController::RaptorMinigameUnlocked()) {
    PersistenceController::SetRaptorMinigameUnlocked(true);
    engine::EventLog::Write("minigame_unlocked", {});
    if (GameUI* hud = GameUI::instance.Get())
      if (Tweening::WindowTween* window = hud->raptorUITween.Get())
        window->TriggerTransition(false);
  }
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  // Stands outside the first-time branch so that progress already unlocked still gains the
  // setting; the comparison avoids a save on later breaks.
  if (settings.GetInt("RaptorUnlocked", 0) != 1) {
    settings.SetInt("RaptorUnlocked", 1);
    (void)settings.Save();
  }
}

}  // namespace Brakkon
