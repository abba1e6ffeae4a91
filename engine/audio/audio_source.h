#pragma once
// A sound source: a clip of its own (Play / Stop / loop) and any number of overlapping
// one-shots, all sharing the source's pitch and volume and routed through one mixer group.
// Changing the pitch or volume affects everything still sounding on the source.
//
// A source belongs to one AudioDevice; if the device goes first the source goes quiet and
// its calls do nothing. Main thread only. Nothing here allocates per sound.

#include <string_view>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioDevice;

class AudioSource {
 public:
  /// Lowest and highest pitch a voice is given (a pitch of 0, e.g. from a paused time scale,
  /// becomes the lowest).
  static constexpr float kMinPitch = 1.0f / 64.0f;
  static constexpr float kMaxPitch = 16.0f;

  /// A source on `device` routed through the mixer group `group` (Master if there is no such
  /// group).
  explicit AudioSource(AudioDevice& device, std::string_view group = "SFX");
  ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  void SetClip(AudioClipHandle clip) { _clip = std::move(clip); }
  const AudioClipHandle& Clip() const { return _clip; }
  /// Plays the source's clip from its start (restarting it if it sounds already). One-shots
  /// keep playing.
  void Play();
  /// Stops the source's clip and every one-shot on it.
  void Stop();
  /// Whether the clip or any one-shot is still sounding.
  bool IsPlaying() const;
  /// Plays `clip` once on top of whatever sounds already, at `volume` (clamped to 0..1) times
  /// the source's volume.
  void PlayOneShot(const AudioClipHandle& clip, float volume = 1.0f);

  /// Playback rate and pitch together: 2 plays an octave higher in half the time.
  void SetPitch(float pitch);
  float Pitch() const { return _pitch; }
  /// Linear gain, clamped to 0..1.
  void SetVolume(float volume);
  float Volume() const { return _volume; }
  /// Whether Play() loops the clip (one-shots never loop).
  void SetLoop(bool loop) { _loop = loop; }
  bool Loop() const { return _loop; }
  /// Routes the source through another mixer group. Returns false (and keeps the group) if
  /// the mixer has no such group.
  bool SetGroup(std::string_view group);
  int Group() const { return _group; }

  /// The device, or nullptr once it has been closed.
  AudioDevice* Device() const { return _device; }

 private:
  friend class AudioDevice;
  void UpdateVoices();

  AudioDevice* _device;
  AudioClipHandle _clip;
  float _pitch = 1;
  float _volume = 1;
  bool _loop = false;
  int _group = 0;
  int _mainVoice = -1;  // the voice playing the source's own clip
};

}  // namespace engine
