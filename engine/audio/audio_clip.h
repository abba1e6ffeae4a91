#pragma once
// A sound held in memory: mono samples in -1..1 at a sample rate. Clips are immutable once
// made and shared by handle; a device uploads a clip the first time it plays it. A clip
// can also be made from a recipe that runs the first time its samples are read, so that
// sounds nobody plays (no sound device, a sound the room never uses) cost nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  AudioClip(std::string name, std::vector<float> samples, int sampleRate, bool loopable = false);
  /// A clip from 16-bit signed PCM.
  static std::shared_ptr<AudioClip> FromPcm16(std::string name, const int16_t* samples,
                                              size_t count, int sampleRate);

  /// A clip of `sampleCount` samples that `make` produces when they are first read
  /// (main thread). `make` must return exactly that many samples.
  static std::shared_ptr<AudioClip> Deferred(std::string name, size_t sampleCount, int sampleRate,
                                             bool loopable,
                                             std::function<std::vector<float>()> make);

  const std::string& Name() const { return _name; }
  const std::vector<float>& Samples() const {
    if (_make) Make();
    return _samples;
  }
  size_t SampleCount() const { return _make ? _deferredCount : _samples.size(); }
  /// False until a deferred clip's samples have been made.
  bool IsMade() const { return !_make; }
  int SampleRate() const { return _sampleRate; }
  /// Length in seconds at pitch 1.
  float Duration() const;
  /// Made to be played in a loop (its end runs seamlessly into its start).
  bool Loopable() const { return _loopable; }
  /// Largest absolute sample.
  float Peak() const;

 private:
  void Make() const;

  std::string _name;
  mutable std::vector<float> _samples;
  mutable std::function<std::vector<float>()> _make;
  size_t _deferredCount = 0;
  int _sampleRate;
  bool _loopable;
};

/// How callers hold clips (component fields, sound libraries, playing voices).
using AudioClipHandle = std::shared_ptr<const AudioClip>;

}  // namespace engine
