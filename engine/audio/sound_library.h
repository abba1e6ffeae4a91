#pragma once
// The game's sounds by name: every recipe file of a folder (assets/Audio/<name>.json),
// synthesized the first time each is played. A broken recipe is reported and skipped; the others
// still load.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioMixer;

class SoundLibrary {
 public:
  /// Loads every *.json recipe in `folder` (mixer.json, the mixer's settings, excepted).
  /// Problems are appended to `errors`, one message per bad file, naming file and field.
  void LoadFolder(const std::string& folder, std::vector<std::string>& errors);
  /// Adds one recipe under `name`; false and `error` if it does not parse.
  bool AddRecipe(const std::string& name, std::string_view json, const std::string& sourceName,
                 std::string& error);
  void Add(AudioClipHandle clip);

  /// The clip of that name, or nullptr.
  AudioClipHandle Find(std::string_view name) const;
  std::vector<std::string> Names() const;
  size_t Size() const { return _clips.size(); }

 private:
  std::map<std::string, AudioClipHandle, std::less<>> _clips;
};

/// Reads mixer groups and snapshots into `mixer`:
/// {"groups": [{"name": "Weapons", "parent": "SFX"}, ...],
///  "snapshots": {"standard": {"SFX": {"volume": 1, "lowPass": 22000}, ...}, ...}}
/// Returns false with `error` naming the file and field; the mixer is left unchanged then.
bool LoadMixerSettings(std::string_view json, const std::string& sourceName, AudioMixer& mixer,
                       std::string& error);
/// The same from a file.
bool LoadMixerFile(const std::string& path, AudioMixer& mixer, std::string& error);

}  // namespace engine
