#include "weapons/throwable_black_hole.h"

#include "characters/character.h"
#include "destruction/blast.h"
#include "destruction/scene_light.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/audio_controller.h"
#include "services/poolable.h"

namespace Brakkon {

int ThrowableBlackHole::PulseCount() {
  int pulses = 0;
  for (float left = kTimeToSuck;;) {
    ++pulses;
    left -= kPulseInterval;
    if (!(left > 0)) return pulses;
  }
}

void ThrowableBlackHole::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  Throwable::OnInitialiseWeapon(hit);
  if (engine::RigidBody* body = rb.Get()) {
    body->useGravity = true;
    body->isKinematic = false;
    body->collisionDetectionMode = engine::CollisionDetectionMode::ContinuousDynamic;
  }
}

void ThrowableBlackHole::CollisionStart(const engine::Collision&) {
  if (InSpace) {
    StartTimedRemovalOnce();
    return;
  }
  // Several contacts can begin in the one step that freezes it: one pull only.
  if (_frozen) return;
  _frozen = true;
  StartRoutine(Pull());
  if (engine::RigidBody* body = rb.Get()) {
    body->SetVelocity({});
    body->SetAngularVelocity({});
    body->isKinematic = true;
    body->useGravity = false;
  }
  // No more contacts: its own colliders go, which also keeps it out of its own pull.
  std::vector<engine::Collider*> own;
  GetSceneObject().GetComponentsInChildren(own, true);
  for (engine::Collider* collider : own)
    collider->SetEnabled(false);
  if (Poolable* effect = data.ExplosionParticleEffect.Get()) {
    if (data.ExplosionAudio && AudioController::Controller)
      AudioController::Controller->PlaySound(data.ExplosionAudio, 2, 1, true);
    if (engine::SceneObject* fx = Poolable::TryGetPoolable(effect->GetSceneObject()))
      fx->GetTransform().SetPosition(GetTransform().GetPosition());
  }
}

engine::Routine ThrowableBlackHole::Pull() {
  co_await engine::WaitSeconds(throwableData.TimeToRemove);
  float timeToSuck = kTimeToSuck;
  for (int pulse = 1;; ++pulse) {
    co_await engine::WaitSeconds(kPulseInterval);
    if (Removed()) co_return;
    const int pulled = SuckObjects();
    timeToSuck -= kPulseInterval;
    SceneLight::ChangeLightIntensity(kPulseLightIntensity);
    // The record's force, without the player's customisation.
    ShakeCameraForBlast(data.Force);
    engine::EventLog::Write(
        "black_hole_pulse",
        {{"weapon", GetSceneObject().GetName()}, {"pulse", pulse}, {"bodies", pulled}});
    if (!(timeToSuck > 0)) {
      OnExitWeapon();
      co_return;
    }
  }
}

int ThrowableBlackHole::SuckObjects() {
  const engine::Vec3 centre = GetTransform().GetPosition();
  const float force = Force();
  int pulled = 0;
  BlastWalk(centre, Radius(), engine::kAllLayers, std::nullopt, [&](engine::Collider& collider) {
    engine::RigidBody* body = collider.GetAttachedRigidbody();
    if (!body) return;
    if (auto* character = body->GetSceneObject().GetComponent<Character>())
      character->TurnToRagdoll();
    const engine::Vec3 toCentre = centre - body->GetPosition();
    const float distance = toCentre.Length();
    float pull = force;
    if (distance < kCoreRadius) {
      // A body that has come to rest in the heap is left asleep: pushing it would wake the
      // whole heap's contacts again.
      if (body->IsSleeping()) {
        ++pulled;
        return;
      }
      // Capping the speed (not scaling it) leaves a body with several colliders as calm
      // as one with a single collider.
      pull *= distance / kCoreRadius;
      const engine::Vec3 v = body->GetVelocity();
      const float speed = v.Length();
      if (speed > kCoreSpeed) body->SetVelocity(v / speed * kCoreSpeed);
      if (speed < kCoreRestSpeed) {
        body->Sleep();
        ++pulled;
        return;
      }
    }
    if (distance > 1e-4f)
      body->AddForce(toCentre / distance * pull, engine::ForceMode::Acceleration);
    ++pulled;
  });
  return pulled;
}

}  // namespace Brakkon
