#include "services/persistence_controller.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/storage/data_folder.h"

namespace Brakkon {
namespace {

std::unique_ptr<SaveGame>& StandIn() {
  static std::unique_ptr<SaveGame> save;
  return save;
}

std::unique_ptr<SaveGame> SaveInDataFolder() {
  auto save = std::make_unique<SaveGame>(engine::DataFolder::Path() / SaveGame::kFileName);
  save->LoadData();
  return save;
}

}  // namespace

SaveGame& PersistenceController::Save() {
  if (PersistenceController* live = controller.Get(); live && live->_save) return *live->_save;
  auto& standIn = StandIn();
  if (!standIn) standIn = SaveInDataFolder();
  return *standIn;
}

void PersistenceController::ResetStandIn() {
  StandIn().reset();
}

bool PersistenceController::DataLoaded() {
  return Save().DataLoaded();
}

bool PersistenceController::RaptorMinigameUnlocked() {
  return Save().RaptorMinigameUnlocked();
}

void PersistenceController::SetRaptorMinigameUnlocked(bool value) {
  Save().SetRaptorMinigameUnlocked(value);
}

int64_t PersistenceController::RaptorMinigameHighScore() {
  return Save().RaptorMinigameHighScore();
}

void PersistenceController::SetRaptorMinigameHighScore(int64_t value) {
  Save().SetRaptorMinigameHighScore(value);
}

void PersistenceController::LoadData() {
  if (_save) _save->LoadData();
}

void PersistenceController::SaveData() {
  if (_save) (void)_save->SaveData();
}

void PersistenceController::Awake() {
  // A later instance leaves before _save is set, so it neither reads nor writes the save file.
  if (controller && controller.Get() != this) {
    GetEngine().Destroy(GetSceneObject());
    return;
  }
  controller = this;
  if (!GetSceneObject().GetTransform().GetParent()) GetEngine().DontDestroyOnLoad(GetSceneObject());
  // A stand-in already in use holds the progress of this run: it is taken over, not read
  // again.
  if (auto& standIn = StandIn();
      standIn && standIn->FilePath() == engine::DataFolder::Path() / SaveGame::kFileName)
    _save = std::move(standIn);
  else
    _save = SaveInDataFolder();
  StandIn().reset();
}

void PersistenceController::OnDestroy() {
  // A duplicate's end must not clear the reference to the surviving first instance.
  if (controller.Get() == this) controller = nullptr;
}

}  // namespace Brakkon
