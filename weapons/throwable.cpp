/*
 * Throws an object along an arc worked out in advance and reacts to what it touches.
 * OnInitialiseWeapon must come before OnUseWeapon, because it stores the Target and the body that
 * the throw uses. Contacts then go through OnCollisionEnter to the virtual CollisionStart, whose
 * base version starts a delayed removal. The routines check Removed again after their wait, since
 * the object may have been queued for destruction meanwhile.
 */
#include "weapons/throwable.h"

#include "engine/core/event_log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "services/audio_controller.h"

namespace Brakkon {

void Throwable::Awake() {
  _camera = engine::Camera::Main();
}

void Throwable::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  if (throwableData.ThrowAudio && AudioController::Controller)
    AudioController::Controller->PlaySound(throwableData.ThrowAudio, 2, 1, false);
  Target = hit.point;
  rb = GetComponent<engine::RigidBody>();
}

engine::Vec3 Throwable::SetSpawnPos() const {
  engine::Camera* camera = _camera ? _camera.Get() : engine::Camera::Main();
  if (!camera) return GetTransform().GetPosition();
  const engine::Transform& eye = camera->GetTransform();
  const engine::Transform* rig = eye.GetParent() ? eye.GetParent() : &eye;
  // Zero gravity counts as downward here, so the start is then below the rig.
  const bool gravityUp = engine::Physics::GetGravity().y > 0.01f;
  return rig->GetPosition() + engine::Vec3{0, gravityUp ? kSpawnDrop : -kSpawnDrop, 0};
}

engine::Vec3 Throwable::GetVelocityToTarget(const engine::Vec3& target, const engine::Vec3& start) {
  const float t = engine::Vec3::Distance(start, target) / kFlightSpeed;
  // A target at the start itself would need an infinite speed: the throw just drops.
  if (t < 1e-4f) return {};
  engine::Vec3 horizontal = target - start;
  horizontal.y = 0;
  const float g = engine::Physics::GetGravity().y;
  engine::Vec3 velocity = horizontal.Normalized() * (horizontal.Length() / t);
  // Solves height = v t + g t² / 2 for v, with g negative when gravity points down. For a target
  // 10 m ahead at the same height and g = -9.81, t is 0.5 s, the horizontal speed 20 m/s and the
  // upward speed about 2.45 m/s.
  velocity.y = (target.y - start.y) / t - g * t / 2;
  return velocity;
}

void Throwable::OnUseWeapon() {
  const engine::Vec3 start = SetSpawnPos();
  const engine::Quat rotation = engine::Random::Global().Rotation();
  engine::RigidBody* body = rb.Get();
  if (!body) {
    // Without a body there is nothing to launch, so the object is only placed at the start.
    GetTransform().SetPositionAndRotation(start, rotation);
    return;
  }
  body->SetPosition(start);
  body->SetRotation(rotation);
  // The transform is set as well because the torque axis below is read from it.
  GetTransform().SetPositionAndRotation(start, rotation);
  body->SetVelocity(GetVelocityToTarget(Target, start));
  body->AddTorque(GetTransform().Right() * (throwableData.RotationTorque * throwableData.Rotation),
                  engine::ForceMode::Force);
}

void Throwable::OnCollisionEnter(const engine::Collision& collision) {
  if (Removed()) return;
  if (!_landed) {
    _landed = true;
    const engine::SceneObject* struck = collision.gameObject;
    engine::EventLog::Write("throwable_landed", {{"weapon", GetSceneObject().GetName()},
                                                 {"position", GetTransform().GetPosition()},
                                                 {"on", struck ? struck->GetName() : ""}});
  }
  CollisionStart(collision);
}

void Throwable::CollisionStart(const engine::Collision&) {
  // Each contact starts its own wait; the earliest removes the object, and later ones find it
  // removed and end.
  StartRoutine(CollisionTimedRemoval());
}

engine::Routine Throwable::CollisionTimedRemoval() {
  co_await engine::WaitSeconds(throwableData.TimeToRemove);
  if (Removed()) co_return;
  // A HOLDTOFIRE weapon stays in place when the wait ends.
  if (weaponType != WeaponType::HOLDTOFIRE) RemoveWeapon();
}

engine::Routine Throwable::TimedExplode() {
  co_await engine::WaitSeconds(throwableData.TimeToRemove);
  if (Removed()) co_return;
  Explode();
}

void Throwable::StartTimedRemovalOnce() {
  if (_removalStarted) return;
  _removalStarted = true;
  StartRoutine(TimedRemoval());
}

bool Throwable::Removed() const {
  return GetSceneObject().IsDestroyQueued();
}

}  // namespace Brakkon
