#pragma once
// The mixer: named groups in a tree under "Master" (e.g. "SFX", "Music", "UI"), each with a
// volume and a low-pass cutoff, and snapshots that move several groups to new settings over
// a given time. A group's effective volume is the product of its own and its parents'
// volumes; its effective cutoff is the lowest cutoff on the way up.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A cutoff at or above this many Hz means "no low-pass".
inline constexpr float kNoLowPassHz = 22000.0f;

struct MixerGroupSettings {
  float volume = 1;                // linear gain, 0..1
  float lowPassHz = kNoLowPassHz;  // low-pass cutoff
  bool operator==(const MixerGroupSettings&) const = default;
};

/// Target settings for some of the mixer's groups; groups it does not name keep theirs.
struct MixerSnapshot {
  std::string name;
  struct Entry {
    std::string group;
    MixerGroupSettings settings;
  };
  std::vector<Entry> groups;
};

class AudioMixer {
 public:
  static constexpr int kMaster = 0;

  /// A mixer with the "Master" group only.
  AudioMixer();

  /// Adds a group under `parent` (which must exist) and returns its id; an existing group's id
  /// if the name is taken. -1 if the parent does not exist.
  int AddGroup(std::string_view name, std::string_view parent = "Master");
  /// The group's id, or -1.
  int FindGroup(std::string_view name) const;
  int GroupCount() const { return static_cast<int>(_groups.size()); }
  const std::string& GroupName(int group) const { return _groups[static_cast<size_t>(group)].name; }

  /// Sets a group's own settings at once (and ends a transition for that group).
  void SetGroup(int group, MixerGroupSettings settings);
  MixerGroupSettings Group(int group) const;
  /// Product of the volumes from the group up to Master.
  float EffectiveVolume(int group) const;
  /// Lowest cutoff from the group up to Master.
  float EffectiveLowPassHz(int group) const;

  /// Adds or replaces a snapshot by name.
  void AddSnapshot(MixerSnapshot snapshot);
  const MixerSnapshot* FindSnapshot(std::string_view name) const;

  /// Moves every group the snapshot names from its current settings to the snapshot's over
  /// `seconds` (advanced by Update); 0 or less applies it at once. Groups the snapshot names
  /// that the mixer lacks are ignored. Volume moves linearly, the cutoff along a logarithmic
  /// (perceptual) scale. Returns false if no snapshot has that name.
  bool TransitionTo(std::string_view snapshot, float seconds);
  void TransitionTo(const MixerSnapshot& snapshot, float seconds);
  bool InTransition() const { return _duration > 0; }
  /// The snapshot most recently transitioned to ("" before any).
  const std::string& CurrentSnapshot() const { return _current; }

  /// Advances a transition by `dt` seconds.
  void Update(float dt);
  /// Raised every time any group's settings change, so a device knows to re-apply them.
  uint32_t Revision() const { return _revision; }

 private:
  struct GroupState {
    std::string name;
    int parent = -1;
    MixerGroupSettings settings;
    MixerGroupSettings from, to;
    bool moving = false;
  };
  void Apply(float t);

  std::vector<GroupState> _groups;
  std::vector<MixerSnapshot> _snapshots;
  std::string _current;
  float _elapsed = 0;
  float _duration = 0;
  uint32_t _revision = 1;
};

}  // namespace engine
