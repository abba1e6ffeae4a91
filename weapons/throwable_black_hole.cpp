#include "weapons/throwable_black_hole.h"

#include <algorithm>

#include "characters/character.h"
#include "destruction/blast.h"
#include "destruction/scene_light.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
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
    engine::EventLog::Write("black_hole_pulse", {{"weapon", GetSceneObject().GetName()},
                                                 {"pulse", pulse},
                                                 {"bodies", pulled},
                                                 {"held", HeldCount()}});
    if (!(timeToSuck > 0)) {
      LetGoOfHeap();
      OnExitWeapon();
      co_return;
    }
  }
}

bool ThrowableBlackHole::HoldInHeap(engine::RigidBody& body) {
  engine::PhysicsSystem* system = engine::PhysicsSystem::Current();
  if (!system || !system->World().Hold(body.Handle())) return false;
  // Room for a furnished room's worth of pieces at the first hold, so that pulses do not grow it.
  if (_held.capacity() == 0) _held.reserve(kHeldReserve);
  // A body pushed free and held again is listed once.
  const engine::Ref<engine::RigidBody> ref(&body);
  if (std::find(_held.begin(), _held.end(), ref) == _held.end()) _held.push_back(ref);
  return true;
}

void ThrowableBlackHole::SweepStaticOnly(engine::RigidBody& body) {
  engine::PhysicsSystem* system = engine::PhysicsSystem::Current();
  // Projectiles keep their full sweeps: a bullet crossing the pull must still hit what it meets.
  if (!system || body.isKinematic || body.GetSceneObject().GetComponent<Weapon>()) return;
  if (!system->World().SetSweepStaticOnly(body.Handle(), true)) return;
  if (_swept.capacity() == 0) _swept.reserve(kHeldReserve);
  _swept.emplace_back(&body);
}

void ThrowableBlackHole::LetGoOfHeap() {
  engine::PhysicsSystem* system = engine::PhysicsSystem::Current();
  for (const engine::Ref<engine::RigidBody>& swept : _swept) {
    engine::RigidBody* body = swept.Get();
    if (system && body) system->World().SetSweepStaticOnly(body->Handle(), false);
  }
  _swept.clear();
  for (const engine::Ref<engine::RigidBody>& held : _held) {
    // A body destroyed since, or let go already by a push, is passed over.
    engine::RigidBody* body = held.Get();
    if (system && body) system->World().LetGo(body->Handle());
  }
  _held.clear();
}

int ThrowableBlackHole::HeldCount() const {
  const engine::PhysicsSystem* system = engine::PhysicsSystem::Current();
  int count = 0;
  for (const engine::Ref<engine::RigidBody>& held : _held) {
    const engine::RigidBody* body = held.Get();
    count += system && body && system->World().IsHeld(body->Handle());
  }
  return count;
}

void ThrowableBlackHole::OnDisable() {
  LetGoOfHeap();
  Throwable::OnDisable();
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
      // A body held in the heap, or asleep in it, is left alone: pushing it would wake the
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
      if (speed < kCoreRestSpeed || distance < kHoldRadius) {
        if (HoldInHeap(*body)) {
          ++pulled;
          return;
        }
        // Held by joints (a ragdoll's limb): asleep once still, like the rest of its island.
        if (speed < kCoreSleepSpeed) {
          body->Sleep();
          ++pulled;
          return;
        }
      }
    }
    SweepStaticOnly(*body);
    if (distance > 1e-4f)
      body->AddForce(toCentre / distance * pull, engine::ForceMode::Acceleration);
    ++pulled;
  });
  return pulled;
}

}  // namespace Brakkon
