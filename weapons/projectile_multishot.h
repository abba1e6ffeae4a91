#pragma once
// ProjectileMultishot: the rapid-fire guns. The gun never flies itself: each shot takes
// bullets from the pool service, offsets each one's aim inside an ellipse of
// _horizontalSpread x _verticalSpread metres around the target (densest at the centre) and
// launches them as ordinary projectiles.
//
//   Minigun     hold-to-fire; _objectsToSpawn bullets per shot, at most one shot per FireRate
//               seconds of game time; spins down when released or emptied
//   MachineGun  hold-to-fire; one bullet per shot at the same rate
//   Shotgun     one volley of _objectsToSpawn pellets per tap, then the gun removes itself
//
// The rate is counted in physics steps: a shot needs more than FireRate seconds of steps since
// the last one, and the first shot of a hold comes FireRate seconds after it starts. Main
// thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "services/poolable.h"
#include "weapons/projectile.h"

namespace Brakkon {

class ProjectileMultishot : public Projectile {
  BRAKKON_COMPONENT(ProjectileMultishot)

 public:
  enum class MultishotType : int32_t { Minigun = 0, MachineGun = 1, Shotgun = 2 };

  /// Light added to the room for each shot, besides each bullet's own flash.
  static constexpr float kShotLightIntensity = 2;
  /// Distance between the starts of the bullets of one shot, metres (more than a bullet's
  /// diameter).
  static constexpr float kBulletStagger = 0.12f;

  // ---- Set in content files ----
  /// The bullet template; its object carries a ProjectileMultishotBullet and a Poolable.
  engine::Ref<Poolable> _bulletObj;
  MultishotType multishotType = MultishotType::Minigun;
  /// Bullets per shot of the minigun; pellets per volley of the shotgun.
  int32_t _objectsToSpawn = 1;
  /// Size of the spread at the target, metres (full width and height of the ellipse).
  float _horizontalSpread = 1;
  float _verticalSpread = 1;
  /// The minigun's spin-down.
  engine::AudioClipHandle _minigunCooldown;
  /// The minigun's spin-up, played when a hold begins.
  engine::AudioClipHandle _minigunSpinUp;
  /// The barrel flash, a pooled effect placed in front of the launch position at each shot.
  engine::Ref<Poolable> muzzleFlash;
  /// How far in front of the launch position the flash shows, metres.
  float muzzleFlashDistance = 0.8f;

  // ---- State ----
  /// Seconds between shots; taken from data.FireRate at each initialisation.
  float fireRate = 0.1f;
  /// Seconds of physics steps since the last shot.
  float timer = 0;

  template <class F>
  static void DeclareFields(F& f) {
    Projectile::DeclareFields(f);
    f("_bulletObj", &ProjectileMultishot::_bulletObj);
    f("multishotType", &ProjectileMultishot::multishotType);
    f("_objectsToSpawn", &ProjectileMultishot::_objectsToSpawn);
    f("_horizontalSpread", &ProjectileMultishot::_horizontalSpread);
    f("_verticalSpread", &ProjectileMultishot::_verticalSpread);
    f("_minigunCooldown", &ProjectileMultishot::_minigunCooldown);
    f("_minigunSpinUp", &ProjectileMultishot::_minigunSpinUp);
    f("muzzleFlash", &ProjectileMultishot::muzzleFlash);
    f("muzzleFlashDistance", &ProjectileMultishot::muzzleFlashDistance);
    f("fireRate", &ProjectileMultishot::fireRate);
    f("timer", &ProjectileMultishot::timer);
  }

  /// Takes the rate from the data, aims at the hit point (kept for the bullets) and moves to
  /// the launch position.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Turns to the target and fires by multishotType (see above).
  void OnUseWeapon() override;
  /// The minigun spins down; the timer restarts; the controller hears of the stop (and
  /// removes a shotgun).
  void OnExitWeapon() override;
  /// The gun is not a flying body: contacts do nothing.
  void OnCollisionEnter(const engine::Collision& collision) override;
  void FixedUpdate() override;

  /// The aim offset of one bullet: a uniformly random angle, and uniformly random half-axes
  /// up to half of each spread, in the world's x and y.
  static engine::Vec3 SpreadOffset(float horizontalSpread, float verticalSpread);

 private:
  /// Takes one bullet from the pool and launches it at the target plus a spread offset.
  void FireBullet(int indexInShot = 0);
  void FireBullets(int count);
  /// The sound, the light and the barrel flash of one shot.
  void ShotEffects();

  engine::RaycastHit _hit;
  /// A hold is running (the spin-up has played).
  bool _spinning = false;
};

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::ProjectileMultishot::MultishotType> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames = {"Minigun", "MachineGun", "Shotgun"};
  static constexpr std::array<Brakkon::ProjectileMultishot::MultishotType, 3> kValues = {
      Brakkon::ProjectileMultishot::MultishotType::Minigun,
      Brakkon::ProjectileMultishot::MultishotType::MachineGun,
      Brakkon::ProjectileMultishot::MultishotType::Shotgun};
};
