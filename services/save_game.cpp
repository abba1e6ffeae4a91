/*
 * Keeps the record in memory and writes it out whole after each setter call, with the encrypted
 * file on disk and its key in the settings. Because every save draws a new key, file and key have
 * to change together, and SaveData puts the old key back when the file can't follow. LoadData ends
 * with either the stored record or defaults, moving a file it can't read aside first.
 */
#include "services/save_game.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "engine/core/event_log.h"
#include "engine/core/input_file.h"
#include "engine/core/log.h"
#include "engine/storage/pending_file.h"
#include "engine/storage/settings_store.h"
#include "services/save_format.h"

namespace Brakkon {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxReadBytes = 64 * 1024;

}  // namespace

SaveGame::SaveGame(fs::path file, engine::SettingsStore* settings)
    : saveFileLocation(std::move(file)), _settings(settings) {}

engine::SettingsStore& SaveGame::Settings() const {
  return _settings ? *_settings : engine::SettingsStore::Default();
}

void SaveGame::SetAside(std::string_view reason) {
  fs::path bad = saveFileLocation;
  bad += ".bad";
  // rename() moves the entry itself: a link is moved, never followed, and an old
  // "<file>.bad" of any kind is replaced.
  std::string message = "Saved progress in '" + saveFileLocation.string() +
                        "' could not be read (" + std::string(reason) + "); starting afresh";
  if (::rename(saveFileLocation.c_str(), bad.c_str()) == 0)
    message += ", the file was kept as '" + bad.string() + "'";
  engine::Log::Warning(message);
  engine::EventLog::Write("save_rejected", {{"reason", reason}});
}

void SaveGame::LoadData() {
  engine::SettingsStore& settings = Settings();
  std::error_code ec;
  // exists() follows links, so a dangling link counts as absent; the second test catches it and
  // lets it be set aside like a file.
  const bool fileThere = fs::exists(saveFileLocation, ec) || fs::is_symlink(saveFileLocation, ec);
  const bool keyThere = settings.HasKey(kKeySetting);
  if (!fileThere || !keyThere) {
    // A file without its key cannot be read any more; it is kept aside all the same.
    if (fileThere) SetAside("its key is missing from the settings");
    persistedData = {};
    // Stays false although a default record is written next. DataLoaded() therefore returns false
    // on a first run, and its next call reads the new file and returns true if that write
    // succeeded.
    dataLoaded = false;
    (void)SaveData();
    return;
  }
  std::string failure;
  auto bytes = engine::ReadInputFile(saveFileLocation, kMaxReadBytes);
  if (!bytes) {
    failure = "unreadable";
  } else {
    auto record = DecodeSave(
        std::span(reinterpret_cast<const uint8_t*>(bytes.value.data()), bytes.value.size()),
        settings.GetString(kKeySetting));
    if (record) {
      persistedData = record.value;
      dataLoaded = true;
      engine::EventLog::Write("save_loaded",
                              {{"unlocked", persistedData.minigameRaptorUnlocked},
                               {"high_score", persistedData.minigameRaptorHighScore}});
      return;
    }
    failure = record.error;
  }
  SetAside(failure);
  persistedData = {};
  dataLoaded = false;
  (void)SaveData();
}

engine::Status SaveGame::SaveData() {
  auto encoded = EncodeSave(persistedData);
  engine::Status result;
  if (!encoded) {
    result = engine::Fail(encoded.error);
  } else if (auto pending = engine::PendingFile::Write(saveFileLocation, encoded.value.file);
             !pending) {
    result = engine::Fail(pending.error);
  } else {
    // The new file waits as pending until its key is stored, so a failure to store the key leaves
    // the old file in place.
    engine::SettingsStore& settings = Settings();
    // Noted so that a rollback deletes a key that was not there before instead of storing an empty
    // one.
    const bool hadKey = settings.HasKey(kKeySetting);
    const std::string oldKey = settings.GetString(kKeySetting);
    settings.SetString(std::string(kKeySetting), encoded.value.key);
    auto restoreKey = [&] {
      if (hadKey)
        settings.SetString(std::string(kKeySetting), oldKey);
      else
        settings.DeleteKey(kKeySetting);
    };
    if (engine::Status stored = settings.Save(); !stored) {
      restoreKey();  // the pending file goes with `pending`
      result = engine::Fail("the key could not be stored: " + stored.error);
    } else if (engine::Status placed = pending.value.Commit(); !placed) {
      // The settings were already saved with the new key, while the old file still needs the old
      // one, so the restored key is saved again.
      restoreKey();
      (void)settings.Save();
      result = engine::Fail(placed.error);
    }
  }
  if (!result) {
    engine::Log::Error("Saving progress failed: " + result.error);
    return result;
  }
  engine::EventLog::Write("save_written", {});
  return {};
}

bool SaveGame::DataLoaded() {
  if (!dataLoaded) LoadData();
  return dataLoaded;
}

void SaveGame::SetRaptorMinigameUnlocked(bool value) {
  // Unlocking goes one way: once true, a later false changes nothing, though the record is still
  // written.
  if (!persistedData.minigameRaptorUnlocked) persistedData.minigameRaptorUnlocked = value;
  (void)SaveData();
}

void SaveGame::SetRaptorMinigameHighScore(int64_t value) {
  // A lower score replaces a higher one as well; comparing is the caller's part.
  persistedData.minigameRaptorHighScore = value;
  (void)SaveData();
}

}  // namespace Brakkon
