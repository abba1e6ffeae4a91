#pragma once
// A sound held in memory: mono samples in -1..1 at a sample rate. Clips are immutable once
// made and shared by handle; a device uploads a clip the first time it plays it.

#include <cstddef>
#include <cstdint>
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

  const std::string& Name() const { return _name; }
  const std::vector<float>& Samples() const { return _samples; }
  size_t SampleCount() const { return _samples.size(); }
  int SampleRate() const { return _sampleRate; }
  /// Length in seconds at pitch 1.
  float Duration() const;
  /// Made to be played in a loop (its end runs seamlessly into its start).
  bool Loopable() const { return _loopable; }
  /// Largest absolute sample.
  float Peak() const;

 private:
  std::string _name;
  std::vector<float> _samples;
  int _sampleRate;
  bool _loopable;
};

/// How callers hold clips (component fields, sound libraries, playing voices).
using AudioClipHandle = std::shared_ptr<const AudioClip>;

}  // namespace engine
