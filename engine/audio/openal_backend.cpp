// The backend over OpenAL Soft: a real output device, or the ALC_SOFT_loopback device that
// mixes into the caller's buffer (faster than real time, no sound card needed).

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_mixer.h"

namespace engine::audio_detail {

namespace {

// OpenAL Soft's low-pass is a shelf whose gain is given at a 5 kHz reference; this picks the
// shelf gain a one-pole low-pass with the requested cutoff would have there.
constexpr float kLowPassReferenceHz = 5000.0f;

// Computes 1 / sqrt(1 + (5000 / cutoff)²): a 5000 Hz cutoff gives about 0.71 and 1000 Hz about
// 0.20. The floor of 1 Hz keeps the division away from zero.
float HighFrequencyGain(float cutoffHz) {
  if (cutoffHz >= kNoLowPassHz) return 1.0f;
  const float ratio = kLowPassReferenceHz / std::max(cutoffHz, 1.0f);
  return std::clamp(1.0f / std::sqrt(1.0f + ratio * ratio), AL_LOWPASS_MIN_GAINHF, 1.0f);
}

// Maps each voice number to one OpenAL source, plus one filter when EFX is there, and shares one
// buffer among all voices playing the same clip. Open must succeed before any other call. Buffers
// are made when a clip is first set on a voice and deleted by CollectGarbage once the clip is
// gone, or by the destructor.
class OpenAlBackend final : public Backend {
 public:
  // Also cleans up after an Open that failed partway, so each step checks what exists. The order
  // matters: OpenAL will not delete a buffer that a source still holds, and a context must go
  // before its device is closed.
  ~OpenAlBackend() override {
    if (_context) {
      MakeCurrent();
      for (ALuint s : _sources) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
      }
      if (!_sources.empty())
        alDeleteSources(static_cast<ALsizei>(_sources.size()), _sources.data());
      if (!_filters.empty() && _alDeleteFilters) {
        _alDeleteFilters(static_cast<ALsizei>(_filters.size()), _filters.data());
      }
      for (auto& [clip, upload] : _uploads)
        alDeleteBuffers(1, &upload.buffer);
      // A context must not be current when it is destroyed.
      if (alcGetCurrentContext() == _context) alcMakeContextCurrent(nullptr);
      alcDestroyContext(_context);
    }
    if (_device) alcCloseDevice(_device);
  }

  bool Open(bool loopback, int sampleRate, int voices, const std::string& deviceName,
            std::string& error) {
    _sampleRate = sampleRate;
    std::vector<ALCint> attributes;
    if (loopback) {
      if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "Audio: this OpenAL has no ALC_SOFT_loopback (install OpenAL Soft: libopenal1)";
        return false;
      }
      // Loopback functions belong to an extension, so they are looked up by name at run time.
      // Keeping _renderSamples set is also what marks this backend as a loopback one for Render.
      auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
          alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
      auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
          alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
      _renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
          alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
      if (!openLoopback || !formatSupported || !_renderSamples) {
        error = "Audio: the loopback functions of OpenAL Soft are missing";
        return false;
      }
      _device = openLoopback(nullptr);
      if (!_device) {
        error = "Audio: the OpenAL loopback device could not be opened";
        return false;
      }
      // A loopback context can only be created with a format the device supports, so this is asked
      // first to give a clear error.
      if (!formatSupported(_device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        error = "Audio: the loopback device cannot render stereo float at " +
                std::to_string(sampleRate) + " Hz";
        return false;
      }
      attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                    ALC_FLOAT_SOFT,           ALC_FREQUENCY,   sampleRate};
    } else {
      _device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
      if (!_device) {
        error = deviceName.empty()
                    ? "Audio: no sound output device could be opened"
                    : "Audio: the sound output device '" + deviceName + "' could not be opened";
        return false;
      }
    }
    // The attribute list is made of key and value pairs ended by a 0. For a real device it holds
    // only that 0, which leaves the choices to OpenAL.
    attributes.push_back(0);
    _context = alcCreateContext(_device, attributes.data());
    if (!_context) {
      error = "Audio: OpenAL refused to create a context";
      return false;
    }
    // The al calls below, extension queries included, act on the current context, so this must
    // come first.
    MakeCurrent();
    if (!loopback) {
      ALCint frequency = 0;
      alcGetIntegerv(_device, ALC_FREQUENCY, 1, &frequency);
      // A real device picks its own mixing rate, so the requested one is replaced by what it
      // reports.
      if (frequency > 0) _sampleRate = frequency;
    }
    _floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;

    if (alcIsExtensionPresent(_device, "ALC_EXT_EFX")) {
      _alGenFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
      _alDeleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
      _alFilteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
      _alFilterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
    }
    // All four functions are needed; if one is missing, SetLowPass does nothing and HasLowPass
    // says so.
    _hasLowPass = _alGenFilters && _alDeleteFilters && _alFilteri && _alFilterf;

    // OpenAL keeps an error until it is read. Clearing it here stops an old one from being taken
    // for a failure of the first source.
    alGetError();
    for (int i = 0; i < voices; ++i) {
      ALuint source = 0;
      alGenSources(1, &source);
      // Running out of sources is not a failure: the voices made so far are kept, and VoiceCount
      // may be lower than requested.
      if (alGetError() != AL_NO_ERROR) break;  // the device's limit
      // Sounds are not placed in space: every voice sits on the listener.
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(source, AL_POSITION, 0, 0, 0);
      alSourcef(source, AL_ROLLOFF_FACTOR, 0);
      _sources.push_back(source);
    }
    if (_sources.empty()) {
      error = "Audio: OpenAL gave no sources";
      return false;
    }
    if (_hasLowPass) {
      _filters.resize(_sources.size());
      _alGenFilters(static_cast<ALsizei>(_filters.size()), _filters.data());
      for (ALuint f : _filters)
        _alFilteri(f, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
      if (alGetError() != AL_NO_ERROR) {
        _hasLowPass = false;
        _filters.clear();
      }
    }
    // New sources have no filter, which this value stands for, so SetLowPass can skip its first
    // call when no filtering is wanted.
    _cutoffs.assign(_sources.size(), kNoLowPassHz);
    return true;
  }

  int VoiceCount() const override { return static_cast<int>(_sources.size()); }

  void SetClip(int voice, const AudioClipHandle& clip) override {
    MakeCurrent();
    const ALuint source = _sources[static_cast<size_t>(voice)];
    // OpenAL refuses to change the buffer of a playing source, so it is stopped first. A null clip
    // sets buffer 0, which detaches the old one and lets it be deleted.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, clip ? static_cast<ALint>(Upload(clip)) : 0);
  }
  void Start(int voice, bool loop) override {
    MakeCurrent();
    const ALuint source = _sources[static_cast<size_t>(voice)];
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourceRewind(source);
    alSourcePlay(source);
  }
  void Stop(int voice) override {
    MakeCurrent();
    alSourceStop(_sources[static_cast<size_t>(voice)]);
  }
  bool IsPlaying(int voice) const override {
    MakeCurrent();
    // A voice whose clip has run out reaches AL_STOPPED by itself, so this turns false without a
    // call to Stop.
    ALint state = AL_STOPPED;
    alGetSourcei(_sources[static_cast<size_t>(voice)], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }
  void SetGain(int voice, float gain) override {
    MakeCurrent();
    alSourcef(_sources[static_cast<size_t>(voice)], AL_GAIN, gain);
  }
  void SetPitch(int voice, float pitch) override {
    MakeCurrent();
    alSourcef(_sources[static_cast<size_t>(voice)], AL_PITCH, pitch);
  }
  void SetLowPass(int voice, float cutoffHz) override {
    if (!_hasLowPass) return;
    const auto v = static_cast<size_t>(voice);
    // Unchanged cutoffs cost no OpenAL calls. The stored value belongs to the voice, not the clip,
    // and stays in force when SetClip gives the voice another sound.
    if (_cutoffs[v] == cutoffHz) return;
    _cutoffs[v] = cutoffHz;
    MakeCurrent();
    const ALuint source = _sources[v];
    if (cutoffHz >= kNoLowPassHz) {
      alSourcei(source, AL_DIRECT_FILTER, AL_FILTER_NULL);
      return;
    }
    // A source copies the filter's settings when it is attached, so attach after setting.
    _alFilterf(_filters[v], AL_LOWPASS_GAIN, 1.0f);
    _alFilterf(_filters[v], AL_LOWPASS_GAINHF, HighFrequencyGain(cutoffHz));
    alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(_filters[v]));
  }
  void SetListenerGain(float gain) override {
    MakeCurrent();
    alListenerf(AL_GAIN, gain);
  }
  bool Render(float* out, int frames) override {
    // On a real device _renderSamples is never set, so this returns false and leaves `out`
    // untouched.
    if (!_renderSamples || frames <= 0) return false;
    MakeCurrent();
    _renderSamples(_device, out, frames);
    return true;
  }
  bool HasLowPass() const override { return _hasLowPass; }
  int SampleRate() const override { return _sampleRate; }

  // Deletes the buffers of clips that nobody owns any more. A buffer can only be deleted when no
  // source holds it, so voices must have dropped the clip through SetClip beforehand.
  void CollectGarbage() override {
    MakeCurrent();
    for (auto it = _uploads.begin(); it != _uploads.end();) {
      if (it->second.clip.expired()) {
        alDeleteBuffers(1, &it->second.buffer);
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        it = _uploads.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  // The weak pointer keeps the cache from holding clips in memory, and shows when a clip has been
  // freed.
  struct UploadedClip {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
  };

  // OpenAL has one current context for the process, and another backend may have changed it, so
  // methods call this before touching their sources or buffers.
  void MakeCurrent() const {
    if (alcGetCurrentContext() != _context) alcMakeContextCurrent(_context);
  }

  // The buffer holding a clip's samples, made on first use.
  ALuint Upload(const AudioClipHandle& clip) {
    auto it = _uploads.find(clip.get());
    if (it != _uploads.end()) {
      // The map key is only an address, which a new clip may reuse. For a freed clip lock() gives
      // null, which does not match, so stale samples are not played.
      if (it->second.clip.lock() == clip) return it->second.buffer;
      // A new clip at the address of a freed one: the old buffer is attached to no voice.
      alDeleteBuffers(1, &it->second.buffer);
      _uploads.erase(it);
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const auto& samples = clip->Samples();
    // Size in bytes: 1000 mono samples take 4000 as floats or 2000 as 16-bit integers.
    const auto bytes = static_cast<ALsizei>(samples.size() * (_floatBuffers ? 4 : 2));
    if (_floatBuffers) {
      alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples.data(), bytes, clip->SampleRate());
    } else {
      // alBufferData copies the samples, so this scratch vector can be reused for the next clip.
      _pcm.resize(samples.size());
      for (size_t i = 0; i < samples.size(); ++i) {
        // Maps -1..1 to -32767..32767; 0.5 becomes 16384 after rounding.
        _pcm[i] = static_cast<int16_t>(std::lround(samples[i] * 32767.0f));
      }
      alBufferData(buffer, AL_FORMAT_MONO16, _pcm.data(), bytes, clip->SampleRate());
    }
    _uploads.emplace(clip.get(), UploadedClip{clip, buffer});
    return buffer;
  }

  ALCdevice* _device = nullptr;
  ALCcontext* _context = nullptr;
  LPALCRENDERSAMPLESSOFT _renderSamples = nullptr;
  LPALGENFILTERS _alGenFilters = nullptr;
  LPALDELETEFILTERS _alDeleteFilters = nullptr;
  LPALFILTERI _alFilteri = nullptr;
  LPALFILTERF _alFilterf = nullptr;
  bool _hasLowPass = false;
  bool _floatBuffers = false;
  int _sampleRate = 44100;
  std::vector<ALuint> _sources;
  std::vector<ALuint> _filters;
  std::vector<float> _cutoffs;
  std::unordered_map<const AudioClip*, UploadedClip> _uploads;
  std::vector<int16_t> _pcm;
};

}  // namespace

std::unique_ptr<Backend> CreateOpenAlBackend(bool loopback, int sampleRate, int voices,
                                             const std::string& deviceName, std::string& error) {
  auto backend = std::make_unique<OpenAlBackend>();
  // On failure the half-opened backend is destroyed here, and its destructor releases whatever
  // Open had obtained.
  if (!backend->Open(loopback, sampleRate, voices, deviceName, error)) return nullptr;
  return backend;
}

}  // namespace engine::audio_detail
