#pragma once
// A weapon's own looping sound (the laser's hum, the attractor's drone): one source on the
// running sound system, made the first time the clip is given, routed through the "Weapons"
// mixer group. Without a sound system, or without a clip, it stays silent. The source goes
// with its owner, so a destroyed weapon falls silent.

#include <memory>

#include "engine/audio/audio_clip.h"

namespace engine {
class AudioSource;
}

namespace Brakkon {

class WeaponLoopSound {
 public:
  WeaponLoopSound();
  ~WeaponLoopSound();
  WeaponLoopSound(const WeaponLoopSound&) = delete;
  WeaponLoopSound& operator=(const WeaponLoopSound&) = delete;

  /// Makes the source for `clip` once; later calls do nothing.
  void Fetch(const engine::AudioClipHandle& clip);
  bool Exists() const { return _source != nullptr; }
  bool IsPlaying() const;
  /// Starts the loop unless it sounds already.
  void Play();
  void Stop();
  /// Pitch and volume of the loop (kept for when the source exists; 1 and 1 at first).
  void SetPitch(float pitch);
  void SetVolume(float volume);
  float Pitch() const;
  float Volume() const;

 private:
  std::unique_ptr<engine::AudioSource> _source;
  bool _fetched = false;
};

}  // namespace Brakkon
