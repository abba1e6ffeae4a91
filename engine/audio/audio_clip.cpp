/*
 * Turns decoded or generated sound into the bounded mono samples a clip holds. Ready samples are
 * cleaned by the constructor, while a deferred clip stores a recipe and a promised length until
 * Samples() is first called. Make() then applies the same cleaning, so both routes give finite
 * values in -1..1.
 */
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
  // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1, so the constructor's
  // clamp changes nothing here.
  std::vector<float> data(count);
  for (size_t i = 0; i < count; ++i)
    data[i] = static_cast<float>(samples[i]) / 32768.0f;
  return std::make_shared<AudioClip>(std::move(name), std::move(data), sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, size_t sampleCount, int sampleRate,
                                               bool loopable,
                                               std::function<std::vector<float>()> make) {
  auto clip =
      std::make_shared<AudioClip>(std::move(name), std::vector<float>{}, sampleRate, loopable);
  clip->_deferredCount = sampleCount;
  clip->_make = std::move(make);
  return clip;
}

void AudioClip::Make() const {
  // The recipe is taken out of the member before it runs, so a read of this clip's samples from
  // inside it cannot start it again.
  std::function<std::vector<float>()> make = std::move(_make);
  _make = nullptr;
  _samples = make();
  _samples.resize(_deferredCount, 0.0f);  // the length announced is the length played
  for (float& s : _samples)
    s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

// Works from the announced count, so asking for the length does not run a deferred recipe; 22050
// samples at 44100 Hz give 0.5 seconds.
float AudioClip::Duration() const {
  return static_cast<float>(SampleCount()) / static_cast<float>(_sampleRate);
}

float AudioClip::Peak() const {
  float peak = 0;
  for (float s : Samples())
    peak = std::max(peak, std::fabs(s));
  return peak;
}

}  // namespace engine
