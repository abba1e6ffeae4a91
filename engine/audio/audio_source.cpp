/*
 * Plays sounds by borrowing voices from the device's shared pool. A source keeps no list of its
 * voices: it scans the pool for those whose owner is itself, whether to stop, query or update
 * them. Setters store the new value first and then have the device apply it to each owned voice.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_device.h"

namespace engine {

AudioSource::AudioSource(AudioDevice& device, std::string_view group) : _device(&device) {
  // FindGroup returns -1 for an unknown name, which max turns into 0, the id of Master.
  _group = std::max(device.Mixer().FindGroup(group), 0);
  device.Register(this);
}

AudioSource::~AudioSource() {
  if (_device) _device->Unregister(this);
}

void AudioSource::Play() {
  if (!_device || !_clip || _clip->SampleCount() == 0) return;
  // The old main voice is given back before a new one is acquired, so a restart does not hold two
  // voices.
  if (_mainVoice >= 0) _device->ReleaseVoice(_mainVoice);
  const int voice = _device->AcquireVoice();
  _device->StartVoice(voice, *this, _clip, 1.0f, false, _loop);
  _mainVoice = voice;
}

void AudioSource::Stop() {
  if (!_device) return;
  for (size_t v = 0; v < _device->_voices.size(); ++v) {
    if (_device->_voices[v].owner == this) _device->ReleaseVoice(static_cast<int>(v));
  }
  _mainVoice = -1;
}

bool AudioSource::IsPlaying() const {
  if (!_device) return false;
  for (size_t v = 0; v < _device->_voices.size(); ++v) {
    if (_device->_voices[v].owner == this && _device->_backend->IsPlaying(static_cast<int>(v))) {
      return true;
    }
  }
  return false;
}

void AudioSource::PlayOneShot(const AudioClipHandle& clip, float volume) {
  if (!_device || !clip || clip->SampleCount() == 0) return;
  // A non-finite volume becomes 0, so the one-shot still takes a voice but is silent.
  const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  const int voice = _device->AcquireVoice();
  _device->StartVoice(voice, *this, clip, v, true, false);
}

void AudioSource::SetPitch(float pitch) {
  // A NaN would pass through clamp, so non-finite values are dropped and the old pitch stays.
  if (!std::isfinite(pitch)) return;
  _pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  UpdateVoices();
}

void AudioSource::SetVolume(float volume) {
  if (!std::isfinite(volume)) return;
  _volume = std::clamp(volume, 0.0f, 1.0f);
  UpdateVoices();
}

bool AudioSource::SetGroup(std::string_view group) {
  if (!_device) return false;
  const int id = _device->Mixer().FindGroup(group);
  if (id < 0) return false;
  _group = id;
  UpdateVoices();
  return true;
}

void AudioSource::UpdateVoices() {
  if (!_device) return;
  for (size_t v = 0; v < _device->_voices.size(); ++v) {
    if (_device->_voices[v].owner == this) _device->ApplyVoice(static_cast<int>(v));
  }
}

}  // namespace engine
