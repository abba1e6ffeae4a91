#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate, bool loopable)
    : _name(std::move(name)),
      _samples(std::move(samples)),
      _sampleRate(sampleRate > 0 ? sampleRate : 44100),
      _loopable(loopable) {
  for (float& s : _samples)
    s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::FromPcm16(std::string name, const int16_t* samples,
                                                size_t count, int sampleRate) {
  std::vector<float> data(count);
  for (size_t i = 0; i < count; ++i)
    data[i] = static_cast<float>(samples[i]) / 32768.0f;
  return std::make_shared<AudioClip>(std::move(name), std::move(data), sampleRate);
}

float AudioClip::Duration() const {
  return static_cast<float>(_samples.size()) / static_cast<float>(_sampleRate);
}

float AudioClip::Peak() const {
  float peak = 0;
  for (float s : _samples)
    peak = std::max(peak, std::fabs(s));
  return peak;
}

}  // namespace engine
