// A backend with no output: voices keep time (advanced by the device's Update) so that
// "is playing" and clip lengths behave as they would with sound, in headless runs.

#include <vector>

#include "engine/audio/audio_backend.h"

namespace engine::audio_detail {

namespace {

// Simulates each voice as a position that moves towards the clip's duration. SetClip must come
// before Start, which plays only if a duration is set; Advance then ends the voices that have run
// out.
class NullBackend final : public Backend {
 public:
  NullBackend(int voices, int sampleRate)
      : _voices(static_cast<size_t>(voices)), _sampleRate(sampleRate) {}

  int VoiceCount() const override { return static_cast<int>(_voices.size()); }
  void SetClip(int voice, const AudioClipHandle& clip) override {
    Voice& v = At(voice);
    // Only the length is kept, so a voice holds no reference to the clip. A null clip gets length
    // 0, which Start will not play.
    v.duration = clip ? static_cast<double>(clip->Duration()) : 0.0;
    v.playing = false;
  }
  void Start(int voice, bool loop) override {
    Voice& v = At(voice);
    v.position = 0;
    v.loop = loop;
    v.playing = v.duration > 0;
  }
  void Stop(int voice) override { At(voice).playing = false; }
  bool IsPlaying(int voice) const override { return _voices[static_cast<size_t>(voice)].playing; }
  void SetGain(int, float) override {}
  void SetPitch(int voice, float pitch) override { At(voice).pitch = pitch; }
  void SetLowPass(int, float) override {}
  void SetListenerGain(float) override {}
  void Advance(float seconds) override {
    // Written as a negated test so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0)) return;
    for (Voice& v : _voices) {
      if (!v.playing) continue;
      // Pitch scales the clock: a 2 second clip at pitch 2 ends after 1 second. A looping voice
      // keeps counting past its duration and plays until it is stopped.
      v.position += static_cast<double>(seconds) * static_cast<double>(v.pitch);
      if (v.position >= v.duration && !v.loop) v.playing = false;
    }
  }
  bool HasLowPass() const override { return true; }
  int SampleRate() const override { return _sampleRate; }

 private:
  struct Voice {
    double duration = 0;
    double position = 0;
    float pitch = 1;
    bool loop = false;
    bool playing = false;
  };
  Voice& At(int voice) { return _voices[static_cast<size_t>(voice)]; }
  std::vector<Voice> _voices;
  int _sampleRate;
};

}  // namespace

std::unique_ptr<Backend> CreateNullBackend(int voices, int sampleRate) {
  return std::make_unique<NullBackend>(voices, sampleRate);
}

}  // namespace engine::audio_detail
