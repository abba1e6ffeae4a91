/*
 * Shares a fixed set of backend voices among the audio sources that want to play. A sound gets a
 * voice from AcquireVoice, is set going by StartVoice and gives the voice back through
 * ReleaseVoice, when it ends, is stopped or is displaced. Update runs the clock and the mixer,
 * then frees finished voices and passes mixer changes on to those still playing. Voices and
 * sources point at each other with raw pointers, so both sides are unlinked whenever a voice is
 * released, a source unregisters or the device is destroyed.
 */
#include "engine/audio/audio_device.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"

namespace engine {

// Success is told by the returned pointer, not by `error`: when Auto falls back to the null
// backend, it returns a working device and leaves a note in `error`. Voice count and sample rate
// are clamped first, so a request for 0 voices asks the backend for 1.
std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioDeviceOptions& options,
                                               std::string& error) {
  const int voices = std::clamp(options.voices, 1, 256);
  const int rate = std::clamp(options.sampleRate, 8000, 192000);
  std::unique_ptr<audio_detail::Backend> backend;
  AudioBackendKind kind = options.backend;
  switch (options.backend) {
    case AudioBackendKind::Null:
      backend = audio_detail::CreateNullBackend(voices, rate);
      break;
    case AudioBackendKind::Loopback:
      backend = audio_detail::CreateOpenAlBackend(true, rate, voices, {}, error);
      break;
    case AudioBackendKind::Device:
      backend = audio_detail::CreateOpenAlBackend(false, rate, voices, options.deviceName, error);
      break;
    case AudioBackendKind::Auto:
      kind = AudioBackendKind::Device;
      backend = audio_detail::CreateOpenAlBackend(false, rate, voices, options.deviceName, error);
      if (!backend) {
        // The caller reports the note (the sound system logs it once).
        error += "; playing without sound (null audio backend)";
        kind = AudioBackendKind::Null;
        backend = audio_detail::CreateNullBackend(voices, rate);
      }
      break;
  }
  if (!backend) return nullptr;
  return std::unique_ptr<AudioDevice>(new AudioDevice(std::move(backend), kind));
}

AudioDevice::AudioDevice(std::unique_ptr<audio_detail::Backend> backend, AudioBackendKind kind)
    : _backend(std::move(backend)), _kind(kind) {
  _voices.resize(static_cast<size_t>(_backend->VoiceCount()));
  _mixer.AddGroup("SFX");
  _mixer.AddGroup("Music");
  _mixer.AddGroup("UI");
  _backend->SetListenerGain(_masterVolume);
  _appliedRevision = _mixer.Revision();
}

AudioDevice::~AudioDevice() {
  // Voices are released first, while their owners are still linked, and only then are the sources
  // cut off from the device.
  StopAll();
  // Sources that outlive the device go quiet instead of dangling.
  for (AudioSource* source : _sources) {
    source->_device = nullptr;
    source->_mainVoice = -1;
  }
}

void AudioDevice::SetMasterVolume(float volume) {
  // NaN would pass straight through the clamp, so non-finite volumes are ignored and the previous
  // one stays.
  if (!std::isfinite(volume)) return;
  _masterVolume = std::clamp(volume, 0.0f, 1.0f);
  _backend->SetListenerGain(_masterVolume);
}

void AudioDevice::Update(float dt) {
  _backend->Advance(dt);
  // The mixer moves before its revision is compared, so a change made by this step reaches the
  // playing voices in the same call.
  _mixer.Update(dt);
  const bool remix = _mixer.Revision() != _appliedRevision;
  _appliedRevision = _mixer.Revision();
  for (size_t v = 0; v < _voices.size(); ++v) {
    if (!_voices[v].owner) continue;
    const int voice = static_cast<int>(v);
    if (!_backend->IsPlaying(voice)) {
      ReleaseVoice(voice);
    } else if (remix) {
      ApplyVoice(voice);
    }
  }
  // Comes after the loop because released voices have dropped their clip handles by then, which
  // may have been the last ones.
  _backend->CollectGarbage();
}

bool AudioDevice::Render(float* out, int frames) {
  return _backend->Render(out, frames);
}

int AudioDevice::SampleRate() const {
  return _backend->SampleRate();
}
bool AudioDevice::HasLowPass() const {
  return _backend->HasLowPass();
}

int AudioDevice::ActiveVoiceCount() const {
  int count = 0;
  for (size_t v = 0; v < _voices.size(); ++v) {
    // A voice that has run out keeps its owner until it is released, so ownership alone would
    // count sounds that have already ended.
    if (_voices[v].owner && _backend->IsPlaying(static_cast<int>(v))) ++count;
  }
  return count;
}

void AudioDevice::StopAll() {
  for (size_t v = 0; v < _voices.size(); ++v) {
    if (_voices[v].owner) ReleaseVoice(static_cast<int>(v));
  }
}

// Takes the first voice in index order that is unowned or has finished; if all are busy, one is
// cut off. One-shots go before main clips, and the lowest serial, the earliest started, goes first
// within a kind. With a main clip of serial 3 and one-shots of serials 7 and 5, the one-shot with
// serial 5 is taken.
int AudioDevice::AcquireVoice() {
  int oldest = -1;
  for (size_t v = 0; v < _voices.size(); ++v) {
    const int voice = static_cast<int>(v);
    if (!_voices[v].owner) return voice;
    if (!_backend->IsPlaying(voice)) {
      ReleaseVoice(voice);
      return voice;
    }
    // Prefer taking a one-shot over a source's own (possibly looping) clip.
    const Voice& candidate = _voices[v];
    if (oldest < 0) {
      oldest = voice;
      continue;
    }
    const Voice& best = _voices[static_cast<size_t>(oldest)];
    if ((candidate.oneShot && !best.oneShot) ||
        (candidate.oneShot == best.oneShot && candidate.serial < best.serial)) {
      oldest = voice;
    }
  }
  ReleaseVoice(oldest);
  return oldest;
}

// Expects a voice as AcquireVoice returns it, stopped and without an owner, since the backend
// attaches clips only to stopped voices. The owner is set before ApplyVoice, which skips unowned
// voices, and the settings go in before Start so that the sound begins at the right volume, pitch
// and filter.
void AudioDevice::StartVoice(int voice, AudioSource& owner, const AudioClipHandle& clip,
                             float volume, bool oneShot, bool loop) {
  Voice& v = _voices[static_cast<size_t>(voice)];
  v.owner = &owner;
  v.clip = clip;
  v.volume = volume;
  v.oneShot = oneShot;
  v.serial = ++_serial;
  _backend->SetClip(voice, clip);
  ApplyVoice(voice);
  _backend->Start(voice, loop);
}

void AudioDevice::ReleaseVoice(int voice) {
  Voice& v = _voices[static_cast<size_t>(voice)];
  // The source forgets its main voice only if it is this one; the end of a one-shot leaves the
  // source's own clip playing.
  if (v.owner && v.owner->_mainVoice == voice) v.owner->_mainVoice = -1;
  _backend->Stop(voice);
  _backend->SetClip(voice, nullptr);
  v.owner = nullptr;
  v.clip.reset();
}

void AudioDevice::ApplyVoice(int voice) {
  const Voice& v = _voices[static_cast<size_t>(voice)];
  if (!v.owner) return;
  const AudioSource& s = *v.owner;
  // The three volumes multiply: 0.5 for the sound, 0.8 for the source and 0.5 for the group give
  // 0.2. Master volume is left out because it is applied once, as the listener gain.
  _backend->SetGain(voice, v.volume * s._volume * _mixer.EffectiveVolume(s._group));
  _backend->SetPitch(voice, s._pitch);
  _backend->SetLowPass(voice, _mixer.EffectiveLowPassHz(s._group));
}

void AudioDevice::Register(AudioSource* source) {
  _sources.push_back(source);
}

// Releases the source's main clip and one-shots alike, so that no voice keeps a pointer to a
// source that may be about to go away.
void AudioDevice::Unregister(AudioSource* source) {
  for (size_t v = 0; v < _voices.size(); ++v) {
    if (_voices[v].owner == source) ReleaseVoice(static_cast<int>(v));
  }
  _sources.erase(std::remove(_sources.begin(), _sources.end(), source), _sources.end());
}

}  // namespace engine
