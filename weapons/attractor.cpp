/*
 * Pulls nearby bodies towards a point for as long as the weapon is used. OnInitialiseWeapon places
 * the point, each OnUseWeapon call applies one push and keeps light, sound and camera shake going,
 * and OnExitWeapon stops the effects and removes the weapon. `_firing` spans those calls, so the
 * log gets one start and one stop.
 */
#include "weapons/attractor.h"

#include <span>

#include "characters/character.h"
#include "destruction/scene_light.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_reach.h"

namespace Brakkon {

void Attractor::FetchParts() {
  if (_fetched) return;
  _fetched = true;
  _audioSource.Fetch(data.ShootAudio);
  // If several children carry the tag, the last one is used.
  for (engine::Transform* child : GetTransform().Children())
    if (child->GetSceneObject().CompareTag(kEffectTag))
      _particleSystem = child->GetSceneObject().GetComponent<engine::ParticleSystem>();
}

void Attractor::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  FetchParts();
  // The first hit fixes the depth and later ones move only x and y: after a hit at z 4, one at z 7
  // stays at 4. Zero or less means not yet locked.
  if (lockZ <= 0) lockZ = hit.point.z;
  GetTransform().SetPosition({hit.point.x, hit.point.y, lockZ});
}

void Attractor::OnUseWeapon() {
  if (!_firing) {
    _firing = true;
    engine::EventLog::Write("attractor_started",
                            {{"position", GetTransform().GetPosition()}, {"near", BodiesNear()}});
  }
  // The swirl and its core start together; once running they are left alone.
  if (engine::ParticleSystem* effect = _particleSystem.Get(); effect && !effect->IsPlaying())
    effect->Play();
  _audioSource.Play();
  SuckObjects();
  SceneLight::ChangeLightIntensity(kLightIntensity);
  ShakeCamera(data.Force);
}

void Attractor::SuckObjects() {
  WeaponController* controller = WeaponController::Instance.Get();
  if (!controller) return;
  const engine::Vec3 well = GetTransform().GetPosition();
  // The buffer is the controller's, and BodiesNear fills the same one, so results must be used
  // before the next query. Only the first `n` entries belong to this one.
  std::span<engine::Collider*> buffer(controller->Colliders);
  const int n = CollidersAround(well, data.Radius, buffer);
  for (int i = 0; i < n; ++i) {
    engine::SceneObject& object = buffer[static_cast<size_t>(i)]->GetSceneObject();
    auto* body = object.GetComponent<engine::RigidBody>();
    if (!body) continue;
    // A character goes limp before the push, so the pull acts on a ragdoll.
    if (auto* character = object.GetComponent<Character>())
      if (!character->IsRagdoll()) character->TurnToRagdoll();
    // Normalised, so the pull is equally strong at any distance within the radius; Acceleration
    // mode makes it independent of mass.
    const engine::Vec3 towards = (well - body->GetPosition()).Normalized();
    body->AddForce(towards * data.Force, engine::ForceMode::Acceleration);
  }
}

int Attractor::BodiesNear() {
  WeaponController* controller = WeaponController::Instance.Get();
  if (!controller) return 0;
  std::span<engine::Collider*> buffer(controller->Colliders);
  const int n = CollidersAround(GetTransform().GetPosition(), kNearRadius, buffer);
  int bodies = 0;
  // Adds 1 for each non-trigger collider whose own object has a rigid body.
  for (int i = 0; i < n; ++i)
    bodies += buffer[static_cast<size_t>(i)]->GetSceneObject().GetComponent<engine::RigidBody>() &&
              !buffer[static_cast<size_t>(i)]->isTrigger;
  return bodies;
}

void Attractor::OnExitWeapon() {
  if (engine::ParticleSystem* effect = _particleSystem.Get()) effect->Stop();
  _audioSource.Stop();
  // Frees the depth for the next initialisation.
  lockZ = 0;
  // An exit without any use logs no stop.
  if (_firing) {
    _firing = false;
    engine::EventLog::Write("attractor_stopped", {{"near", BodiesNear()}});
  }
  RemoveWeapon();
}

}  // namespace Brakkon
