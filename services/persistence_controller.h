#pragma once
// PersistenceController: the saved progress for the whole run (services/save_game.h has
// the file and its rules). The first instance keeps itself across scene loads; later ones
// destroy themselves. Callers use the static properties only:
//
//   if (PersistenceController::DataLoaded() && PersistenceController::RaptorMinigameUnlocked())
//   PersistenceController::SetRaptorMinigameHighScore(score);   // after comparing
//
// Without a live instance (a scene that has none) the properties use a save of their own
// in the data folder, so progress is never dropped for want of a scene object.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "services/save_game.h"

namespace Brakkon {

class PersistenceController : public engine::Component {
  BRAKKON_COMPONENT(PersistenceController)

 public:
  static inline engine::Ref<PersistenceController> controller;

  static bool DataLoaded();
  static bool RaptorMinigameUnlocked();
  static void SetRaptorMinigameUnlocked(bool value);
  static int64_t RaptorMinigameHighScore();
  static void SetRaptorMinigameHighScore(int64_t value);

  /// The save the properties reach now.
  static SaveGame& Save();
  /// Forgets the stand-in save; the next use reads the data folder in use then (tests, and
  /// after the data folder changes).
  static void ResetStandIn();

  void LoadData();
  void SaveData();

  void Awake() override;
  void OnDestroy() override;

  std::unique_ptr<SaveGame> _save;
};

}  // namespace Brakkon
