/*
 * Wraps one looping audio source that Fetch makes on its first call. While there is no source, the
 * playback methods do nothing and the getters answer 1.
 */
#include "weapons/weapon_loop_sound.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

namespace Brakkon {

// Both are defined here, where AudioSource is a complete type: the unique_ptr has to delete it,
// and the header only declares it.
WeaponLoopSound::WeaponLoopSound() = default;
WeaponLoopSound::~WeaponLoopSound() = default;

void WeaponLoopSound::Fetch(const engine::AudioClipHandle& clip) {
  if (_fetched) return;
  // Set before the checks, so the first call is the only attempt, whatever it finds.
  _fetched = true;
  engine::AudioSystem* system = engine::AudioSystem::Current();
  if (!clip || !system) return;
  _source = std::make_unique<engine::AudioSource>(system->Device(), "Weapons");
  _source->SetClip(clip);
  _source->SetLoop(true);
}

bool WeaponLoopSound::IsPlaying() const {
  return _source && _source->IsPlaying();
}

void WeaponLoopSound::Play() {
  if (_source && !_source->IsPlaying()) _source->Play();
}

void WeaponLoopSound::Stop() {
  if (_source) _source->Stop();
}

void WeaponLoopSound::SetPitch(float pitch) {
  if (_source) _source->SetPitch(pitch);
}

void WeaponLoopSound::SetVolume(float volume) {
  if (_source) _source->SetVolume(volume);
}

float WeaponLoopSound::Pitch() const {
  return _source ? _source->Pitch() : 1.0f;
}

float WeaponLoopSound::Volume() const {
  return _source ? _source->Volume() : 1.0f;
}

}  // namespace Brakkon
