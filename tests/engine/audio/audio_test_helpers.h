#pragma once
// Helpers for audio tests: simple clips, and a loopback device whose mix is rendered into
// memory block by block, with the device's Update called between blocks as a frame would.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"

namespace engine::test {

inline AudioClipHandle SineClip(float hz, float seconds, float amplitude = 0.5f, int rate = 44100) {
  std::vector<float> samples(static_cast<size_t>(seconds * static_cast<float>(rate)));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hz *
                                      static_cast<float>(i) / static_cast<float>(rate));
  }
  return std::make_shared<AudioClip>("sine", std::move(samples), rate);
}

inline AudioClipHandle NoiseClip(float seconds, float amplitude = 0.5f, int rate = 44100) {
  std::vector<float> samples(static_cast<size_t>(seconds * static_cast<float>(rate)));
  uint32_t state = 12345;
  for (float& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = amplitude * (static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f);
  }
  return std::make_shared<AudioClip>("noise", std::move(samples), rate);
}

/// Root mean square of interleaved stereo frames [first, last).
inline float Rms(const std::vector<float>& stereo, size_t first, size_t last) {
  last = std::min(last, stereo.size() / 2);
  if (last <= first) return 0;
  double sum = 0;
  for (size_t i = 2 * first; i < 2 * last; ++i)
    sum += static_cast<double>(stereo[i]) * stereo[i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(2 * (last - first))));
}

/// Energy of the first difference: a measure of high-frequency content.
inline float HighFrequencyRms(const std::vector<float>& stereo, size_t first, size_t last) {
  last = std::min(last, stereo.size() / 2);
  double sum = 0;
  for (size_t f = first + 1; f < last; ++f) {
    const double d = stereo[2 * f] - stereo[2 * (f - 1)];
    sum += d * d;
  }
  return last > first + 1
             ? static_cast<float>(std::sqrt(sum / static_cast<double>(last - first - 1)))
             : 0.0f;
}

class LoopbackTest : public ::testing::Test {
 protected:
  static constexpr int kRate = 44100;
  static constexpr int kBlock = 441;  // 10 ms "frames"

  void SetUp() override {
    std::string error;
    AudioDeviceOptions options;
    options.backend = AudioBackendKind::Loopback;
    options.sampleRate = kRate;
    options.voices = voices;
    device = AudioDevice::Open(options, error);
    ASSERT_NE(device, nullptr) << error;
  }

  /// Renders `seconds` more of the mix, appending to `mix`, updating the device every block.
  void Render(float seconds) {
    const auto blocks = static_cast<int>(std::lround(seconds * kRate / kBlock));
    for (int b = 0; b < blocks; ++b) {
      const size_t at = mix.size();
      mix.resize(at + 2 * kBlock);
      ASSERT_TRUE(device->Render(mix.data() + at, kBlock));
      device->Update(static_cast<float>(kBlock) / kRate);
    }
  }
  size_t Frames() const { return mix.size() / 2; }
  static size_t FramesOf(float seconds) { return static_cast<size_t>(seconds * kRate); }

  int voices = 32;
  std::unique_ptr<AudioDevice> device;
  std::vector<float> mix;
};

}  // namespace engine::test
