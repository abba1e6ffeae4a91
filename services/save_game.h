#pragma once
// The saved progress on disk: one encrypted file and the key to it in the settings (see
// services/save_format.h). Every save writes the file under a fresh key.
//
// A save writes the new file to a temporary first, then stores its key in the settings,
// then renames the file into place, so a failed or interrupted save leaves the old file
// and the key that opens it. A file that cannot be read with the stored key (damaged,
// truncated, foreign or empty) counts as missing: it is moved aside as "<file>.bad", one
// line is logged, and the progress starts afresh; the other settings are not touched.
// Neither the key nor the record is ever logged.
//
// Events: save_written, save_loaded (unlocked, high_score), save_rejected (reason).

#include <filesystem>
#include <string_view>

#include "engine/core/result.h"
#include "services/persisted_data.h"

namespace engine {
class SettingsStore;
}

namespace Brakkon {

class SaveGame {
 public:
  static constexpr std::string_view kFileName = "encryptedPersistence.json";
  static constexpr std::string_view kKeySetting = "persistedEncryptionKey";

  /// The save at `file`, its key kept in `settings` (the default store when null).
  explicit SaveGame(std::filesystem::path file, engine::SettingsStore* settings = nullptr);

  /// Reads the file; a missing or unreadable one gives the defaults, written anew.
  void LoadData();
  /// Writes the record under a new key; fails (logged) leaving the old save in place.
  engine::Status SaveData();

  /// Loads first when nothing has been read yet.
  bool DataLoaded();
  bool RaptorMinigameUnlocked() const { return persistedData.minigameRaptorUnlocked; }
  /// Once true the flag stays true; saves either way.
  void SetRaptorMinigameUnlocked(bool value);
  int64_t RaptorMinigameHighScore() const { return persistedData.minigameRaptorHighScore; }
  /// Stores `value` as it is (callers compare first) and saves.
  void SetRaptorMinigameHighScore(int64_t value);

  const std::filesystem::path& FilePath() const { return saveFileLocation; }

  std::filesystem::path saveFileLocation;
  PersistedData persistedData;
  bool dataLoaded = false;

 private:
  engine::SettingsStore& Settings() const;
  void SetAside(std::string_view reason);

  engine::SettingsStore* _settings = nullptr;
};

}  // namespace Brakkon
