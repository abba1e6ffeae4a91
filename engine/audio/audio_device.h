#pragma once
// The sound output: OpenAL Soft on a real device, the loopback device (tests render the mix
// into memory faster than real time), or a null backend that plays nothing but keeps time
// (headless runs). Owns the mixer and a fixed pool of voices that AudioSources play on.
//
// Main thread only. Update(dt) must be called once a frame (the engine's AudioSystem does).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"

namespace engine {

namespace audio_detail {
class Backend;
}
class AudioSource;

enum class AudioBackendKind : uint8_t {
  Auto,      // the system's sound device; the null backend (with a warning) if there is none
  Device,    // the system's sound device, or fail
  Null,      // no sound, voices keep time
  Loopback,  // OpenAL Soft's loopback device: the mix is pulled with Render()
};

struct AudioDeviceOptions {
  AudioBackendKind backend = AudioBackendKind::Auto;
  /// Mixing rate of the loopback and null backends (a real device picks its own).
  int sampleRate = 44100;
  /// Voices: how many clips can sound at once. One-shots beyond that take the oldest voice.
  int voices = 64;
  /// An OpenAL device name; empty for the system default.
  std::string deviceName;
};

class AudioDevice {
 public:
  /// Opens the output. On failure returns nullptr and sets `error` (Auto never fails for want
  /// of a sound card: it falls back to the null backend and says so in `error`).
  static std::unique_ptr<AudioDevice> Open(const AudioDeviceOptions& options, std::string& error);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// The backend actually in use (never Auto).
  AudioBackendKind Backend() const { return _kind; }
  AudioMixer& Mixer() { return _mixer; }
  const AudioMixer& Mixer() const { return _mixer; }

  /// The game's master output volume (the listener's gain), clamped to 0..1.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return _masterVolume; }

  /// Per frame: advances mixer transitions by `dt` seconds (and the null backend's clock),
  /// applies changed mixer settings to sounding voices and frees finished ones.
  void Update(float dt);

  /// Loopback only: mixes the next `frames` stereo frames (interleaved float) into `out`,
  /// which must hold 2 * frames floats. Returns false on other backends.
  bool Render(float* out, int frames);

  int SampleRate() const;
  /// Whether group low-pass filters are heard (EFX present).
  bool HasLowPass() const;
  int VoiceCount() const { return static_cast<int>(_voices.size()); }
  /// Voices currently sounding.
  int ActiveVoiceCount() const;
  /// Stops every voice of every source.
  void StopAll();

 private:
  friend class AudioSource;
  struct Voice {
    AudioSource* owner = nullptr;
    AudioClipHandle clip;
    float volume = 1;  // the one-shot's own volume
    bool oneShot = false;
    uint64_t serial = 0;  // start order, for taking the oldest voice
  };

  AudioDevice(std::unique_ptr<audio_detail::Backend> backend, AudioBackendKind kind);
  int AcquireVoice();
  void StartVoice(int voice, AudioSource& owner, const AudioClipHandle& clip, float volume,
                  bool oneShot, bool loop);
  void ReleaseVoice(int voice);
  void ApplyVoice(int voice);
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);

  std::unique_ptr<audio_detail::Backend> _backend;
  AudioBackendKind _kind;
  AudioMixer _mixer;
  std::vector<Voice> _voices;
  std::vector<AudioSource*> _sources;
  float _masterVolume = 1;
  uint64_t _serial = 0;
  uint32_t _appliedRevision = 0;
};

}  // namespace engine
