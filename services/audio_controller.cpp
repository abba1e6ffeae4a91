/*
 * Routes gameplay sounds to a list of output sources in which the priority is the index. Awake
 * builds the sources from the content setup, OnEnable connects the handlers to static game events,
 * and a one-shot then passes through PlaySound: frame allowance, source lookup, pitch, volume,
 * event log. The count behind the allowance is static, so instances share it, and LateUpdate
 * clears it. With no audio system the source list stays empty and PlaySound still counts and logs.
 */
#include "services/audio_controller.h"

#include "ui/ui_buttons.h"

#include "world/room_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace Brakkon {

namespace {
// Pitch spread of sounds that do not force their pitch: ±15 % of the time scale.
constexpr float kMinPitchFactor = 0.85f;
constexpr float kMaxPitchFactor = 1.15f;
// Seconds the mixer takes to reach the open-space mix.
constexpr float kOpenSpaceSeconds = 2.0f;

std::string_view ClipName(const engine::AudioClipHandle& clip) {
  return clip ? std::string_view(clip->Name()) : std::string_view("none");
}
}  // namespace

AudioController::AudioController() = default;

AudioController::~AudioController() = default;

void AudioController::Awake() {
  Controller = this;
  MakeSources();
}

void AudioController::OnDestroy() {
  // An older controller may be destroyed after a newer one has registered, so the shared reference
  // is cleared only if it still points here.
  if (Controller.Get() == this) Controller = nullptr;
  _sources.clear();
  _button.reset();
}

void AudioController::MakeSources() {
  // Clearing first means a repeated call rebuilds from nothing, and the early return below leaves
  // no sources behind.
  _sources.clear();
  _button.reset();
  engine::AudioSystem* system = engine::AudioSystem::Current();
  if (!system) {
    engine::Log::Warning("AudioController: no audio system is running; sounds are not heard");
    return;
  }
  engine::AudioDevice& device = system->Device();
  _sources.reserve(_audioSources.size());
  for (const AudioSourceSetup& setup : _audioSources) {
    auto source = std::make_unique<engine::AudioSource>(device, setup.group);
    source->SetClip(setup.clip);
    source->SetVolume(setup.volume);
    // The order of the setup entries is kept, because Source() uses the position in this vector as
    // the priority.
    _sources.push_back(std::move(source));
  }
  // A short list is only reported. With two entries, priorities 0 and 1 still play, while priority
  // 2 ends as "no source" in PlaySound.
  if (_sources.size() < 3) {
    engine::Log::Warning(engine::Log::Join("AudioController: ", _sources.size(),
                                           " output sources; the game plays on 1 and 2"));
  }
  _button = std::make_unique<engine::AudioSource>(device, _buttonSource.group);
  _button->SetClip(_buttonSource.clip);
  _button->SetVolume(_buttonSource.volume);
}

engine::AudioDevice* AudioController::Device() const {
  // The sources know when their device has been closed; fall back to the running system.
  if (_button) return _button->Device();
  engine::AudioSystem* system = engine::AudioSystem::Current();
  return system ? &system->Device() : nullptr;
}

// The events are static and not tied to this component's lifetime, so a subscription added here
// needs its counterpart in OnDisable.
void AudioController::OnEnable() {
  UIButtonAudio::onAudioModifiedE.Subscribe(this, &AudioController::ToggleMute);
  ObjectProperties::onMaterialCollisionE.Subscribe(this, &AudioController::PlayMaterialSound);
  ::UIButton::onUIButtonPressedE.Subscribe(this, &AudioController::PlayButtonSound);
  RoomController::onResetRoomE.Subscribe(this, &AudioController::StopSounds);
}

void AudioController::OnDisable() {
  UIButtonAudio::onAudioModifiedE.Unsubscribe(this, &AudioController::ToggleMute);
  ::UIButton::onUIButtonPressedE.Unsubscribe(this, &AudioController::PlayButtonSound);
  RoomController::onResetRoomE.Unsubscribe(this, &AudioController::StopSounds);
  ObjectProperties::onMaterialCollisionE.Unsubscribe(this, &AudioController::PlayMaterialSound);
}

void AudioController::LateUpdate() {
  if (_soundsForFrame > 0) _soundsForFrame = 0;
}

engine::AudioSource* AudioController::Source(int priority) const {
  // Negative priorities are rejected before the cast below, which would turn them into huge
  // indices.
  if (priority < 0 || priority >= static_cast<int>(_sources.size())) return nullptr;
  return _sources[static_cast<size_t>(priority)].get();
}

void AudioController::PlaySound(const engine::AudioClipHandle& audioclip, int priority,
                                float volume, bool forcePitch) {
  // Once five sounds are counted, a sixth of priority 1 is dropped, while one of priority 2 passes
  // and raises the count to 6. Higher priorities use up the allowance too: five weapon sounds
  // leave no room for an impact in that frame.
  if (priority <= 1 && _soundsForFrame >= kSoundsPerFrame) {
    engine::EventLog::Write(
        "sound", {{"clip", ClipName(audioclip)}, {"priority", priority}, {"result", "dropped"}});
    return;
  }
  // Counting comes before the source lookup, so the allowance runs out at the same point with or
  // without audio output.
  ++_soundsForFrame;

  engine::AudioSource* source = Source(priority);
  if (!source) {
    // The scene has no source for this priority (or no audio system runs): count the sound,
    // play nothing.
    engine::EventLog::Write(
        "sound", {{"clip", ClipName(audioclip)}, {"priority", priority}, {"result", "no source"}});
    return;
  }
  const float timeScale = GetEngine().GetClock().TimeScale();
  // At a time scale of 0.5 a forced sound gets pitch 0.5, and any other a random value from 0.425
  // to 0.575.
  const float pitch =
      forcePitch ? timeScale
                 : engine::Random::Global().Range(kMinPitchFactor, kMaxPitchFactor) * timeScale;
  // Pitch is a property of the source, not an argument of the one-shot, so it has to be set before
  // playing.
  source->SetPitch(pitch);
  // std::clamp would let NaN through, since its comparisons with NaN are false. Non-finite volumes
  // therefore become 0, including positive infinity.
  const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  source->PlayOneShot(audioclip, v);
  engine::EventLog::Write("sound", {{"clip", ClipName(audioclip)},
                                    {"priority", priority},
                                    {"result", "played"},
                                    {"volume", v},
                                    {"pitch", pitch}});
}

// Returns the address of a member, valid as long as this controller. A null result means the
// material has no case here; a material whose field holds no clip still gives a non-null pointer
// to an empty handle, which PlaySound counts.
const engine::AudioClipHandle* AudioController::MaterialClip(
    ObjectProperties::ObjectMaterialProperty material) const {
  using M = ObjectProperties::ObjectMaterialProperty;
  switch (material) {
    case M::ROCK:
      return &_rockSound;
    case M::WOOD:
      return &_woodSound;
    case M::GLASS:
      return &_glassSound;
    case M::METAL:
      return &_metalSound;
    case M::PLASTIC:
      return &_plasticSound;
    case M::WOODFLOOR:
      return &_woodFloorSound;
    case M::WALL:
      return &_wallSound;
    case M::CEREAL:
      return &_cereal;
    case M::TROLLEY:
      return &_trolley;
    case M::MELON:
      return &_melon;
    case M::CARD:
      return &_card;
    case M::CAN:
      return &_can;
    case M::JUICE:
      return &_juice;
    case M::PIPE:
      return &_pipe;
    case M::WINDOW:
      return &_window;
    case M::BARREL:
      return &_barrelSound;
    case M::LIGHTMETAL:
      return &_lightMetalSound;
    case M::DUMMY:
      return &_dummySound;
  }
  return nullptr;
}

void AudioController::PlayMaterialSound(ObjectProperties::ObjectMaterialProperty material,
                                        float value, engine::Vec3 /*position*/) {
  const engine::AudioClipHandle* clip = MaterialClip(material);
  if (!clip) return;
  // The value is used directly as the volume, so a value of 3 plays at 1 after the clamp. Priority
  // 1 puts contacts under the frame allowance.
  PlaySound(*clip, 1, value, false);
}

void AudioController::PlayButtonSound() {
  if (_button) _button->Play();
}

void AudioController::StopSounds() {
  for (const auto& source : _sources)
    source->Stop();
}

void AudioController::ToggleMute() {
  engine::AudioDevice* device = Device();
  if (!device) return;
  // The device's master volume is the only mute state. From 0.4 the first call gives 1 and the
  // second 0; the exact comparison works because 1 is one of the two values written here.
  device->SetMasterVolume(device->MasterVolume() == 1.0f ? 0.0f : 1.0f);
}

void AudioController::OpenSpaceSound() {
  engine::AudioDevice* device = Device();
  if (device && !device->Mixer().TransitionTo(openSpace, kOpenSpaceSeconds))
    engine::Log::Warning("AudioController: the mixer has no snapshot \"" + openSpace + "\"");
}

void AudioController::SetDefaultSound() {
  engine::AudioDevice* device = Device();
  if (device && !device->Mixer().TransitionTo(standard, 0.0f))
    engine::Log::Warning("AudioController: the mixer has no snapshot \"" + standard + "\"");
}

// Reads the clock's current time scale, so that must be changed before this call. The random
// factor of the last sound is overwritten: a source at 1.1 goes to 0.5 when the scale is 0.5. The
// button source is not in the list and keeps its pitch.
void AudioController::ChangePitchSlowmo(bool /*value*/) {
  const float timeScale = GetEngine().GetClock().TimeScale();
  for (const auto& source : _sources)
    source->SetPitch(timeScale);
}

}  // namespace Brakkon
