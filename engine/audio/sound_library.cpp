/*
 * Turns a folder of JSON recipes into clips held in a map by name, and fills an AudioMixer from a
 * JSON settings document. Recipes pass from LoadFolder to AddRecipe, which parses the text at once
 * but leaves the rendering to the clip, so a malformed file is reported while loading and the
 * samples are made later. The mixer functions share no state with the library and are stricter:
 * they gather and check the whole document first, and a single error rejects all of it.
 */
#include "engine/audio/sound_library.h"
#include "engine/core/json_document.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/input_file.h"

namespace engine {

// May be called for several folders. Clips collect in the same map, and a recipe whose file stem
// is already taken replaces the earlier entry. Messages already in errors are kept.
void SoundLibrary::LoadFolder(const std::string& folder, std::vector<std::string>& errors) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    errors.push_back(folder + ": the sound folder does not exist");
    return;
  }
  // Links are followed only while they stay inside the content folder that holds this one:
  // a recipe linked from elsewhere on the machine is not read (nor quoted in a message).
  const fs::path contentRoot = fs::weakly_canonical(fs::absolute(folder, ec).parent_path(), ec);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".json" || entry.path().filename() == "mixer.json") continue;
    std::error_code linkEc;
    if (entry.is_symlink(linkEc)) {
      const fs::path target = fs::canonical(entry.path(), linkEc);
      // Compares whole path components, not characters. With a root of /game/assets, a target
      // /game/assets/Shared/hit.json matches both root components and is accepted, while
      // /game/assets2/hit.json stops at "assets2", which a plain text prefix test would let
      // through.
      const auto [rootEnd, unused] =
          std::mismatch(contentRoot.begin(), contentRoot.end(), target.begin(), target.end());
      (void)unused;
      if (linkEc || rootEnd != contentRoot.end()) {
        errors.push_back(entry.path().string() + ": a link that does not lead to a file inside " +
                         contentRoot.string() + " is not read");
        continue;
      }
    }
    // is_regular_file looks through a link at its target, so a link to a directory is dropped here
    // without a message, just like a real subfolder whose name ends in .json.
    if (entry.is_regular_file(linkEc)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());  // same order, same messages, every run
  for (const fs::path& path : files) {
    Result<std::string> text = ReadInputFile(path, kMaxJsonFileBytes);
    std::string error;
    if (!text) {
      errors.push_back(text.error);
    } else if (!AddRecipe(path.stem().string(), text.value, path.string(), error)) {
      errors.push_back(error);
    }
  }
}

bool SoundLibrary::AddRecipe(const std::string& name, std::string_view json,
                             const std::string& sourceName, std::string& error) {
  const std::optional<SoundRecipe> recipe = ParseSoundRecipe(json, sourceName, error);
  // Returning before the map is touched means a failed recipe leaves an earlier clip of the same
  // name in place.
  if (!recipe) return false;
  // Made when first played: a run without a sound device never synthesizes anything.
  _clips[name] = DeferredSound(*recipe, name);
  return true;
}

void SoundLibrary::Add(AudioClipHandle clip) {
  // A null handle is ignored. std::move is only a cast, so the name is still read from the clip
  // before the assignment takes the handle.
  if (clip) _clips[clip->Name()] = std::move(clip);
}

AudioClipHandle SoundLibrary::Find(std::string_view name) const {
  // The map's std::less<> compares the string_view with the keys directly, so a lookup builds no
  // temporary string.
  const auto it = _clips.find(name);
  return it == _clips.end() ? nullptr : it->second;
}

std::vector<std::string> SoundLibrary::Names() const {
  std::vector<std::string> names;
  names.reserve(_clips.size());
  // The map iterates in key order, so the names come out sorted.
  for (const auto& [name, clip] : _clips)
    names.push_back(name);
  return names;
}

bool LoadMixerSettings(std::string_view json, const std::string& sourceName, AudioMixer& mixer,
                       std::string& error) {
  using Json = nlohmann::json;
  Result<Json> parsed = ParseJson(json, sourceName, {.comments = false});
  if (!parsed) {
    error = parsed.error;
    return false;
  }
  const Json& root = parsed.value;
  const auto fail = [&](const std::string& field, const std::string& message) {
    error = sourceName + ": " + field + ": " + message;
    return false;
  };
  if (!root.is_object()) return fail("(top)", "must be a JSON object");

  // Check everything before touching the mixer, so a bad file changes nothing.
  struct GroupEntry {
    std::string name, parent;
  };
  std::vector<GroupEntry> groups;
  // Names a parent or a snapshot may refer to: the groups already in the mixer, then those of this
  // document as they are read.
  std::vector<std::string> known;
  for (int g = 0; g < mixer.GroupCount(); ++g)
    known.push_back(mixer.GroupName(g));
  if (const auto it = root.find("groups"); it != root.end()) {
    if (!it->is_array()) return fail("groups", "must be a list");
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& g = (*it)[i];
      const std::string field = "groups[" + std::to_string(i) + "]";
      // Presence is tested before indexing because operator[] on a const Json object requires the
      // key to exist.
      if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) {
        return fail(field + ".name", "must be a string");
      }
      GroupEntry entry{g["name"].get<std::string>(), "Master"};
      if (g.contains("parent")) {
        if (!g["parent"].is_string()) return fail(field + ".parent", "must be a string");
        entry.parent = g["parent"].get<std::string>();
      }
      // Only earlier names count, so a group cannot be its own new parent and no cycle can form
      // among new groups. The default "Master" must pass this test too.
      if (std::find(known.begin(), known.end(), entry.parent) == known.end()) {
        return fail(field + ".parent", "no group named '" + entry.parent + "' comes before it");
      }
      known.push_back(entry.name);
      groups.push_back(entry);
    }
  }
  std::vector<MixerSnapshot> snapshots;
  if (const auto it = root.find("snapshots"); it != root.end()) {
    if (!it->is_object()) return fail("snapshots", "must be an object of named snapshots");
    for (const auto& [name, body] : it->items()) {
      const std::string field = "snapshots." + name;
      if (!body.is_object()) return fail(field, "must be an object of group settings");
      MixerSnapshot snapshot{name, {}};
      for (const auto& [group, settings] : body.items()) {
        const std::string gfield = field + "." + group;
        if (std::find(known.begin(), known.end(), group) == known.end()) {
          return fail(gfield, "no such mixer group");
        }
        if (!settings.is_object()) return fail(gfield, "must be {\"volume\": v, \"lowPass\": Hz}");
        MixerGroupSettings s;
        for (const auto& [key, value] : settings.items()) {
          if (key != "volume" && key != "lowPass") return fail(gfield + "." + key, "unknown field");
          if (!value.is_number()) return fail(gfield + "." + key, "must be a number");
          const double v = value.get<double>();
          if (key == "volume") {
            if (!(v >= 0 && v <= 1)) return fail(gfield + ".volume", "must be between 0 and 1");
            s.volume = static_cast<float>(v);
          } else {
            if (!(v >= 10 && v <= kNoLowPassHz)) {
              return fail(gfield + ".lowPass", "must be between 10 and 22000 Hz");
            }
            s.lowPassHz = static_cast<float>(v);
          }
        }
        snapshot.groups.push_back({group, s});
      }
      snapshots.push_back(std::move(snapshot));
    }
  }
  // This runs before the mixer is changed, so a misspelt "snapshot" is refused even when the
  // groups are valid.
  for (const auto& [key, value] : root.items()) {
    if (key != "groups" && key != "snapshots" && key != "comment")
      return fail(key, "unknown field");
  }
  // Groups go in file order, which puts parents before their children, and snapshots follow once
  // the groups they name have been added.
  for (const GroupEntry& g : groups)
    mixer.AddGroup(g.name, g.parent);
  for (MixerSnapshot& s : snapshots)
    mixer.AddSnapshot(std::move(s));
  return true;
}

bool LoadMixerFile(const std::string& path, AudioMixer& mixer, std::string& error) {
  Result<std::string> text = ReadInputFile(path, kMaxJsonFileBytes);
  if (!text) {
    error = text.error;
    return false;
  }
  return LoadMixerSettings(text.value, path, mixer, error);
}

}  // namespace engine
