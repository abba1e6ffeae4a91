/*
 * Runs three guns through one use handler. Physics steps add to the timer, and the two
 * hold-to-fire guns shoot when it passes fireRate, then restart it. Each bullet is aimed from the
 * hit stored at initialisation, so that must come before use. Exit clears the timer and spin state
 * for the next hold.
 */
#include "weapons/projectile_multishot.h"

#include <cmath>
#include <numbers>

#include "destruction/scene_light.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "services/audio_controller.h"
#include "weapons/projectile_multishot_bullet.h"

namespace Brakkon {

namespace {

void Play(const engine::AudioClipHandle& clip, int priority, bool forcePitch) {
  if (clip && AudioController::Controller)
    AudioController::Controller->PlaySound(clip, priority, 1, forcePitch);
}

}  // namespace

engine::Vec3 ProjectileMultishot::SpreadOffset(float horizontalSpread, float verticalSpread) {
  engine::Random& random = engine::Random::Global();
  const float angle = random.Range(0.0f, 2 * std::numbers::pi_v<float>);
  const float a = random.Range(0.0f, horizontalSpread * 0.5f);
  const float b = random.Range(0.0f, verticalSpread * 0.5f);
  // Spreads of 2 and 1 give a up to 1 and b up to 0.5: angle 0 shifts by (a, 0, 0), a quarter turn
  // by about (0, b, 0).
  return {a * std::cos(angle), b * std::sin(angle), 0};
}

void ProjectileMultishot::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  fireRate = data.FireRate;
  Target = hit.point;
  // Bullets work out their own Target from this hit plus their deviation; the gun's Target only
  // turns the gun.
  _hit = hit;
  GetTransform().SetPosition(SetSpawnPos());
}

void ProjectileMultishot::OnUseWeapon() {
  GetTransform().LookAt(Target);
  switch (multishotType) {
    case MultishotType::Minigun:
      // Stands before the rate test so the spin-up sounds at the start of a hold, not at its first
      // shot.
      if (!_spinning) {
        _spinning = true;
        Play(_minigunSpinUp, 2, false);
      }
      // The test is strict: with a rate of 0.25 and steps of 0.125, two steps are not enough and
      // the third fires. Restarting from zero drops the excess.
      if (timer <= fireRate) return;
      ShotEffects();
      timer = 0;
      // A MaxAmmo of -1 fires without using ammunition.
      if (data.MaxAmmo != -1) RemoveAmmo(_minigunCooldown, true);
      FireBullets(_objectsToSpawn);
      break;
    case MultishotType::MachineGun:
      if (timer <= fireRate) return;
      RemoveAmmo(nullptr, false);
      ShotEffects();
      timer = 0;
      FireBullet();
      break;
    case MultishotType::Shotgun:
      ShotEffects();
      RemoveAmmo(nullptr, false);
      FireBullets(_objectsToSpawn);
      // No rate test is needed above, since the gun exits after its one volley.
      OnExitWeapon();
      break;
  }
}

void ProjectileMultishot::OnExitWeapon() {
  if (multishotType == MultishotType::Minigun) Play(_minigunCooldown, 1, false);
  _spinning = false;
  timer = 0;
  RemoveWeapon();
}

// Replaces the base handler, which would damage what was touched and remove the gun.
void ProjectileMultishot::OnCollisionEnter(const engine::Collision&) {}

void ProjectileMultishot::FixedUpdate() {
  timer += engine::Time::FixedDeltaTime();
}

void ProjectileMultishot::ShotEffects() {
  Play(data.ShootAudio, 2, false);
  SceneLight::ChangeLightIntensity(kShotLightIntensity);
  // This is the gun's own muzzleFlash, which hides the base field of that name.
  if (Poolable* flash = muzzleFlash.Get()) {
    if (engine::SceneObject* fx = Poolable::TryGetPoolable(flash->GetSceneObject())) {
      engine::Transform& transform = GetTransform();
      fx->GetTransform().SetPositionAndRotation(
          transform.GetPosition() + transform.Forward() * muzzleFlashDistance,
          transform.GetRotation());
    }
  }
}

void ProjectileMultishot::FireBullets(int count) {
  for (int i = 0; i < count; ++i)
    FireBullet(i);
}

void ProjectileMultishot::FireBullet(int indexInShot) {
  Poolable* bulletTemplate = _bulletObj.Get();
  if (!bulletTemplate) return;
  engine::SceneObject* object = Poolable::TryGetPoolable(bulletTemplate->GetSceneObject());
  if (!object) return;
  auto* bullet = object->GetComponent<Projectile>();
  if (!bullet) {
    // A template without a weapon on it: nothing to launch, and the copy goes back.
    Poolable::TryPool(*object);
    return;
  }
  // The deviation must be set before OnInitialiseWeapon, which adds it to the hit point only when
  // IsDeviated is true.
  bullet->Deviation = SpreadOffset(_horizontalSpread, _verticalSpread);
  bullet->IsDeviated = true;
  bullet->OnInitialiseWeapon(_hit);
  if (indexInShot > 0) {
    // Bullets of one shot start one ahead of the other along their line of flight: started
    // in one spot they would strike each other before anything else.
    const engine::Vec3 start = bullet->GetTransform().GetPosition();
    const engine::Vec3 along = (bullet->Target - start).Normalized();
    // The bullet with index 3 starts 0.36 m ahead of the one with index 0, measured along its own
    // line.
    const engine::Vec3 staggered = start + along * (kBulletStagger * indexInShot);
    if (engine::RigidBody* body = bullet->rb.Get())
      body->SetPosition(staggered);
    else
      bullet->GetTransform().SetPosition(staggered);
  }
  bullet->OnUseWeapon();
  engine::EventLog::Write("bullet_launched", {{"weapon", GetSceneObject().GetName()}});
}

}  // namespace Brakkon
