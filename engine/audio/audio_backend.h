#pragma once
// Private to engine/audio: what AudioDevice asks of the sound output. One implementation over
// OpenAL Soft (a real device or the loopback device) and one that plays nothing but keeps
// time, for headless runs.

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

namespace engine::audio_detail {

class Backend {
 public:
  virtual ~Backend() = default;
  /// Number of voices (hardware sources) available; fixed after creation.
  virtual int VoiceCount() const = 0;
  /// Attaches a clip to a stopped voice (nullptr detaches).
  virtual void SetClip(int voice, const AudioClipHandle& clip) = 0;
  /// Plays the attached clip from its start.
  virtual void Start(int voice, bool loop) = 0;
  virtual void Stop(int voice) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual void SetGain(int voice, float gain) = 0;
  virtual void SetPitch(int voice, float pitch) = 0;
  /// Low-pass cutoff in Hz; kNoLowPassHz or more removes the filter.
  virtual void SetLowPass(int voice, float cutoffHz) = 0;
  virtual void SetListenerGain(float gain) = 0;
  /// Advances the backend's own clock, if it has one (the null backend).
  virtual void Advance(float /*seconds*/) {}
  /// Mixes `frames` stereo frames into `out` (loopback only).
  virtual bool Render(float* /*out*/, int /*frames*/) { return false; }
  virtual bool HasLowPass() const = 0;
  virtual int SampleRate() const = 0;
  /// Frees uploads of clips that nobody holds any more.
  virtual void CollectGarbage() {}
};

std::unique_ptr<Backend> CreateOpenAlBackend(bool loopback, int sampleRate, int voices,
                                             const std::string& deviceName, std::string& error);
std::unique_ptr<Backend> CreateNullBackend(int voices, int sampleRate);

}  // namespace engine::audio_detail
