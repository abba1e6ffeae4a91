/*
 * Keeps a tree of groups in one vector and works out a group's final volume and cutoff by
 * following parent links up to Master. TransitionTo stores start and target values in the groups a
 * snapshot names, and Update moves them there through Apply. SetGroup and Apply write the same
 * settings that the Effective functions read, and both raise the revision so that a reader can
 * tell that values may have changed.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Non-finite values become full volume and no low-pass, because std::clamp would let a NaN
// through. The 10 Hz floor also keeps the logarithms in Apply finite.
MixerGroupSettings Sanitize(MixerGroupSettings s) {
  s.volume = std::isfinite(s.volume) ? std::clamp(s.volume, 0.0f, 1.0f) : 1.0f;
  s.lowPassHz =
      std::isfinite(s.lowPassHz) ? std::clamp(s.lowPassHz, 10.0f, kNoLowPassHz) : kNoLowPassHz;
  return s;
}
}  // namespace

AudioMixer::AudioMixer() {
  _groups.push_back({"Master", -1, {}, {}, {}, false});
}

// The name is looked up before the parent, so a taken name returns its id even if `parent` is
// different or unknown. A parent must exist before its child, so parent ids are lower and walks up
// the tree end.
int AudioMixer::AddGroup(std::string_view name, std::string_view parent) {
  if (const int existing = FindGroup(name); existing >= 0) return existing;
  const int parentId = FindGroup(parent);
  if (parentId < 0) return -1;
  _groups.push_back({std::string(name), parentId, {}, {}, {}, false});
  ++_revision;
  return static_cast<int>(_groups.size()) - 1;
}

int AudioMixer::FindGroup(std::string_view name) const {
  for (size_t i = 0; i < _groups.size(); ++i) {
    if (_groups[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void AudioMixer::SetGroup(int group, MixerGroupSettings settings) {
  if (group < 0 || group >= GroupCount()) return;
  GroupState& g = _groups[static_cast<size_t>(group)];
  g.settings = Sanitize(settings);
  g.moving = false;
  ++_revision;
}

MixerGroupSettings AudioMixer::Group(int group) const {
  if (group < 0 || group >= GroupCount()) return {};
  return _groups[static_cast<size_t>(group)].settings;
}

float AudioMixer::EffectiveVolume(int group) const {
  float volume = 1;
  // With Master at 0.8 and a child at 0.5, the child yields 0.4. An id out of range skips the loop
  // and yields 1.
  for (int g = group; g >= 0 && g < GroupCount(); g = _groups[static_cast<size_t>(g)].parent) {
    volume *= _groups[static_cast<size_t>(g)].settings.volume;
  }
  return volume;
}

float AudioMixer::EffectiveLowPassHz(int group) const {
  float cutoff = kNoLowPassHz;
  for (int g = group; g >= 0 && g < GroupCount(); g = _groups[static_cast<size_t>(g)].parent) {
    cutoff = std::min(cutoff, _groups[static_cast<size_t>(g)].settings.lowPassHz);
  }
  return cutoff;
}

void AudioMixer::AddSnapshot(MixerSnapshot snapshot) {
  for (MixerSnapshot& s : _snapshots) {
    if (s.name == snapshot.name) {
      s = std::move(snapshot);
      return;
    }
  }
  _snapshots.push_back(std::move(snapshot));
}

const MixerSnapshot* AudioMixer::FindSnapshot(std::string_view name) const {
  for (const MixerSnapshot& s : _snapshots) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

bool AudioMixer::TransitionTo(std::string_view snapshot, float seconds) {
  const MixerSnapshot* s = FindSnapshot(snapshot);
  if (!s) return false;
  TransitionTo(*s, seconds);
  return true;
}

void AudioMixer::TransitionTo(const MixerSnapshot& snapshot, float seconds) {
  // Groups left moving by an earlier transition stop at their present values, and any named again
  // start from there, so there is no jump.
  for (GroupState& g : _groups)
    g.moving = false;
  for (const MixerSnapshot::Entry& entry : snapshot.groups) {
    const int id = FindGroup(entry.group);
    if (id < 0) continue;
    GroupState& g = _groups[static_cast<size_t>(id)];
    g.from = g.settings;
    g.to = Sanitize(entry.settings);
    g.moving = true;
  }
  _current = snapshot.name;
  _elapsed = 0;
  _duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  if (_duration <= 0) Apply(1);
}

void AudioMixer::Update(float dt) {
  // A zero duration means idle; returning here keeps the revision still between transitions.
  if (_duration <= 0) return;
  if (std::isfinite(dt) && dt > 0) _elapsed += dt;
  Apply(std::min(_elapsed / _duration, 1.0f));
}

void AudioMixer::Apply(float t) {
  for (GroupState& g : _groups) {
    if (!g.moving) continue;
    g.settings.volume = g.from.volume + (g.to.volume - g.from.volume) * t;
    // Interpolating the logarithm gives equal steps in pitch: halfway from 22000 Hz to 220 Hz is
    // 2200 Hz, where a linear move would be at 11110 Hz.
    g.settings.lowPassHz = std::exp(std::log(g.from.lowPassHz) +
                                    (std::log(g.to.lowPassHz) - std::log(g.from.lowPassHz)) * t);
    if (t >= 1) {
      g.settings = g.to;  // land exactly on the target
      g.moving = false;
    }
  }
  if (t >= 1) _duration = 0;
  ++_revision;
}

}  // namespace engine
