#pragma once
// The key-value store of the player's settings (language, graphics level, counters).
// Values are integers, floats or strings, kept in memory and written by Save() to a JSON
// file, by default "settings.json" in the persistent data folder.
//
// Loading never fails: a missing file is an empty store; a damaged file is logged, kept
// beside the original as "<file>.bad", and whatever could not be read is left out. A
// settings file that is not a regular file (a FIFO, a device) or is larger than
// kMaxFileBytes is not read at all.
// Save() writes a temporary file in the same folder, flushes it to disk and renames it
// over the old file, so an interrupted save leaves the previous file whole; temporaries
// an interrupted save left behind are removed when the store is opened. Neither writing
// nor setting a damaged file aside follows a symbolic link: a link is replaced, never
// written through.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/result.h"

namespace engine {

class SettingsStore {
 public:
  /// A store backed by `file`, read now if it exists.
  explicit SettingsStore(std::filesystem::path file);
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  /// The game's store: "settings.json" in DataFolder::Path(), opened on first use.
  static SettingsStore& Default();
  /// Drops the default store without saving; the next Default() reads the file in the
  /// data folder in use then. For tests and after DataFolder::SetPath.
  static void ResetDefault();
  static constexpr std::string_view kDefaultFileName = "settings.json";
  /// Far above what the game writes (a few hundred bytes).
  static constexpr size_t kMaxFileBytes = 1u << 20;
  /// A temporary this much older than now belongs to no save in progress.
  static constexpr int kStaleTemporarySeconds = 60;

  bool HasKey(std::string_view key) const;
  /// The stored integer, or `defaultValue` when the key is missing or holds another kind.
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  void SetInt(std::string_view key, int32_t value);
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  void SetFloat(std::string_view key, float value);
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetString(std::string_view key, std::string value);
  /// Removes a key; nothing happens when it is missing.
  void DeleteKey(std::string_view key);
  void DeleteAll();

  /// Writes every value to the file. Fails (and logs why) when it could not be written;
  /// the previous file is then untouched and the values stay in memory.
  Status Save();
  /// Set values not yet saved.
  bool IsDirty() const { return _dirty; }
  const std::filesystem::path& FilePath() const { return _file; }
  /// True when the last load found a damaged file (it was kept as "<file>.bad").
  bool LoadedDamagedFile() const { return _damaged; }
  size_t Count() const { return _values.size(); }

 private:
  using Value = std::variant<int32_t, float, std::string>;

  void Load();
  void KeepDamagedCopy(std::string_view reason, const std::string& text);
  void RemoveStaleTemporaries() const;
  std::string Serialise() const;

  std::filesystem::path _file;
  std::map<std::string, Value, std::less<>> _values;
  bool _dirty = false;
  bool _damaged = false;
};

}  // namespace engine
