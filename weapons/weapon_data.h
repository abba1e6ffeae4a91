#pragma once
// WeaponData: the tuning record of one weapon template, shared by every instance copied from
// it and read-only at run time. In a content file it is the weapon's "data" record:
//
//   {"type": "Rocket", "weaponType": "DEFAULT",
//    "data": {"MaxAmmo": 4, "ReloadTime": 1.5, "Radius": 2, "Force": 800,
//             "ExplosionParticleEffect": {"template": "Effects/Explosion"},
//             "ExplosionAudio": "explosion"}}
//
// Fields left out keep the defaults below.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "services/poolable.h"

namespace Brakkon {

/// Whether the player may tune a weapon's force and radius.
enum class CustomisationOption : int32_t { THROWABLE = 0, DISABLED = 1 };

struct WeaponData {
  /// Damage dealt to characters by the blast and by contact; scales the blast's damage to
  /// rigid glass.
  float Damage = 1;
  /// Live instances allowed at once; -1 means no limit.
  int32_t MaximumInstances = 1;
  /// Rounds used by one RemoveAmmo.
  int32_t BulletsPerShot = 1;
  /// Magazine size; 0 or less means no ammunition is counted.
  int32_t MaxAmmo = 30;
  /// Reload length, game seconds.
  float ReloadTime = 0;
  /// Played when a reload starts.
  engine::AudioClipHandle ReloadAudio;
  /// Seconds between shots of the rapid-fire guns.
  float FireRate = 0;
  /// The shot, throw or start sound.
  engine::AudioClipHandle ShootAudio;
  /// Launch or travel speed, m/s.
  float Speed = 5;
  /// Effect spawned where a projectile hits wood.
  engine::Ref<engine::SceneObject> WoodImpactParticleEffect;
  engine::AudioClipHandle ExplosionAudio;
  /// The explosion effect, taken from the pool service.
  engine::Ref<Poolable> ExplosionParticleEffect;
  /// When false, the weapon explodes differently once the room has lost its oxygen.
  bool ExplodeWithNoOxygen = true;
  engine::Ref<Poolable> NoOxygenExplosionParticleEffect;
  /// Blast radius in metres, before the player's customisation.
  float Radius = 0.5f;
  /// Blast force in newtons, before the player's customisation.
  float Force = 100;
  /// Characters hit by the weapon's body react as to an explosion.
  bool ExplosiveForce = false;
  /// Whether the explosion shakes the camera.
  bool ShakeCamera = true;
  /// DISABLED makes Weapon::Force and Weapon::Radius ignore the player's customisation.
  Brakkon::CustomisationOption CustomisationOption = Brakkon::CustomisationOption::THROWABLE;
  /// Bounds of the customisation sliders.
  float MinRadius = 0;
  float MaxRadius = 1000;
  float MinForce = 0;
  float MaxForce = 1000;

  template <class F>
  static void DeclareFields(F& f) {
    f("Damage", &WeaponData::Damage);
    f("MaximumInstances", &WeaponData::MaximumInstances);
    f("BulletsPerShot", &WeaponData::BulletsPerShot);
    f("MaxAmmo", &WeaponData::MaxAmmo);
    f("ReloadTime", &WeaponData::ReloadTime);
    f("ReloadAudio", &WeaponData::ReloadAudio);
    f("FireRate", &WeaponData::FireRate);
    f("ShootAudio", &WeaponData::ShootAudio);
    f("Speed", &WeaponData::Speed);
    f("WoodImpactParticleEffect", &WeaponData::WoodImpactParticleEffect);
    f("ExplosionAudio", &WeaponData::ExplosionAudio);
    f("ExplosionParticleEffect", &WeaponData::ExplosionParticleEffect);
    f("ExplodeWithNoOxygen", &WeaponData::ExplodeWithNoOxygen);
    f("NoOxygenExplosionParticleEffect", &WeaponData::NoOxygenExplosionParticleEffect);
    f("Radius", &WeaponData::Radius);
    f("Force", &WeaponData::Force);
    f("ExplosiveForce", &WeaponData::ExplosiveForce);
    f("ShakeCamera", &WeaponData::ShakeCamera);
    f("CustomisationOption", &WeaponData::CustomisationOption);
    f("MinRadius", &WeaponData::MinRadius);
    f("MaxRadius", &WeaponData::MaxRadius);
    f("MinForce", &WeaponData::MinForce);
    f("MaxForce", &WeaponData::MaxForce);
  }
};

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::CustomisationOption> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 2> kNames = {"THROWABLE", "DISABLED"};
  static constexpr std::array<Brakkon::CustomisationOption, 2> kValues = {
      Brakkon::CustomisationOption::THROWABLE, Brakkon::CustomisationOption::DISABLED};
};
