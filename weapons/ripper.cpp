/*
 * Flies a blade in straight legs, reflecting its velocity at each contact until its ricochets run
 * out or it gets too slow. OnInitialiseWeapon resets and places it, then OnUseWeapon launches it,
 * and FixedUpdate records lastVelocity at each step for Bounce to reflect. OnCollisionEnter deals
 * the damage and passes the contact on to Bounce, which either ricochets or ends the flight and
 * may joint the blade to what it struck. The moving flag gates all of this: once StopMoving clears
 * it, the blade is left to the physics.
 */
#include "weapons/ripper.h"

#include <string>

#include "characters/character.h"
#include "destruction/blast.h"
#include "destruction/deformable_surface.h"
#include "destruction/destroyable.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/rigid_body.h"
#include "services/audio_controller.h"
#include "weapons/weapon_reach.h"

namespace Brakkon {

namespace {

void PlayWeaponSound(const engine::AudioClipHandle& clip) {
  if (clip && AudioController::Controller)
    AudioController::Controller->PlaySound(clip, 2, 1, false);
}

bool OnDeformableLayer(const engine::SceneObject& object) {
  return object.GetLayer() == DeformableSurface::deformableSurfaceLayer ||
         object.GetLayer() == DeformableSurface::deformableSurfaceLayer2;
}

}  // namespace

engine::Vec3 Ripper::SetSpawnPos() const {
  return BelowCameraRig(GetTransform().GetPosition());
}

void Ripper::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  moving = true;
  currentBounce = 0;
  Target = hit.point;
  if (!rb) rb = GetComponent<engine::RigidBody>();
  const engine::Vec3 spawn = SetSpawnPos();
  if (engine::RigidBody* body = rb.Get()) {
    body->SetAngularVelocity({});
    body->SetPosition(spawn);
  } else {
    GetTransform().SetPosition(spawn);
  }
}

void Ripper::OnUseWeapon() {
  engine::Transform& transform = GetTransform();
  transform.LookAt(Target);
  engine::RigidBody* body = rb.Get();
  if (body) body->SetRotation(transform.GetRotation());
  PlayWeaponSound(data.ShootAudio);
  const engine::Vec3 velocity = (Target - transform.GetPosition()).Normalized() * data.Speed;
  if (body) body->SetVelocity(velocity);
  // Recorded here too, so that a contact before the first physics step already has a velocity to
  // reflect.
  lastVelocity = velocity;
}

void Ripper::FixedUpdate() {
  engine::RigidBody* body = rb.Get();
  if (!moving || !body || IsBeingRemoved(GetSceneObject())) return;
  engine::Vec3 position = body->GetPosition();
  if (position.z < kBehindCameraZ) {
    position.z = kReturnZ;
    body->SetPosition(position);
    // The direction from the world origin to the blade serves as the normal. At (0, 0, -10) that
    // is (0, 0, -1), so a flight along -z turns to +z. This uses up a ricochet like any other, and
    // with none left the blade drops.
    Bounce(position.Normalized(), nullptr);
  }
  const engine::Vec3 velocity = body->GetVelocity();
  // Faces where it is going (the point two seconds ahead on its path).
  if (engine::Transform* assembly = razorTransform.Get(); assembly && velocity.SqrLength() > 0)
    assembly->LookAt(body->GetPosition() + velocity * 2.0f);
  // Read after the possible bounce above, so it holds the reflected velocity and not the one that
  // carried the blade out.
  lastVelocity = velocity;
  if (engine::Transform* blade = razor.Get())
    blade->Rotate({0, kSpinDegreesPerSecond * engine::Time::FixedDeltaTime(), 0});
  // Clears any tumble picked up from contacts; the visible spin comes only from rotating the
  // model.
  body->SetAngularVelocity({});
  if (velocity.Length() < kMinimumSpeed) StopMoving();
}

void Ripper::LateUpdate() {
  collision = false;
}

void Ripper::OnCollisionEnter(const engine::Collision& hit) {
  if (IsBeingRemoved(GetSceneObject())) return;
  if (InSpace) {
    StartTimedRemovalOnce();
    return;
  }
  engine::SceneObject* struck = hit.gameObject;
  const bool hasContact = hit.ContactCount() > 0;
  const engine::Vec3 point = hasContact ? hit.GetContact(0).point : GetTransform().GetPosition();
  // With no contact point the reversed flight direction stands in for the normal, which sends the
  // blade straight back.
  const engine::Vec3 normal = hasContact ? hit.GetContact(0).normal : -lastVelocity.Normalized();
  if (moving && struck) {
    // This runs before Bounce, so a second contact in the same frame still cuts its groove
    // although Bounce then ignores it.
    if (struck->GetLayer() == DeformableSurface::deformableSurfaceLayer) {
      BlastVoxelWalls(point, kGrooveSize, kGrooveSize, 1);
    } else if (struck->GetLayer() == Destroyable::destroyableObjectLayer ||
               struck->CompareTag(Character::RagdollComponentTag)) {
      // A destroyable or a dummy ends the flight: the bounce below drops the blade.
      currentBounce = maxTimesToBounce;
      if (struck->GetLayer() == Destroyable::destroyableObjectLayer && hit.collider)
        if (Destroyable* destroyable = Destroyable::Of(*hit.collider))
          destroyable->ApplyDamage(point, hit.relativeVelocity.Length());
    }
  }
  Bounce(normal, struck);
}

void Ripper::Bounce(const engine::Vec3& contact, engine::SceneObject* collisionObject) {
  if (!moving || collision || InSpace) return;
  collision = true;
  // Also runs for the contact that ends the flight, not just for ricochets.
  IncrementDamageId();
  engine::RigidBody* body = rb.Get();
  // With maxTimesToBounce at 5, five contacts ricochet and the sixth drops the blade.
  if (currentBounce < maxTimesToBounce) {
    PlayWeaponSound(bounce);
    ++currentBounce;
    // The blade keeps its speed.
    const engine::Vec3 d = lastVelocity.Normalized();
    const engine::Vec3 n = contact.Normalized();
    // Mirrors the direction about the surface: d = (0.6, -0.8, 0) on a floor with n = (0, 1, 0)
    // gives a dot product of -0.8 and a result of (0.6, 0.8, 0). Flipping the sign of n changes
    // nothing.
    const engine::Vec3 reflected = d - n * (2.0f * engine::Vec3::Dot(d, n));
    lastVelocity = reflected * lastVelocity.Length();
    if (body) body->SetVelocity(lastVelocity);
    engine::EventLog::Write("ripper_bounce", {{"count", currentBounce}});
    return;
  }
  // Gravity goes on before the sticking is decided, so the blade falls if it finds nothing to
  // stick to or its joint later breaks.
  StopMoving();
  if (!collisionObject || OnDeformableLayer(*collisionObject) || !body) {
    engine::EventLog::Write("ripper_dropped", {{"count", currentBounce}});
    return;
  }
  engine::RigidBody* other = BodyOf(*collisionObject);
  if (!other || other == body) {
    engine::EventLog::Write("ripper_dropped", {{"count", currentBounce}});
    return;
  }
  body->SetVelocity({});
  body->SetAngularVelocity({});
  auto* joint = GetSceneObject().AddComponent<engine::FixedJoint>();
  joint->connectedBody = other;
  joint->breakForce = kStickBreakForce;
  joint->breakTorque = kStickBreakTorque;
  engine::EventLog::Write("ripper_stuck", {{"what", collisionObject->GetName()}});
}

void Ripper::StopMoving() {
  moving = false;
  if (engine::RigidBody* body = rb.Get()) {
    body->useGravity = true;
    // A body at rest could be asleep and would not start to fall by itself.
    body->WakeUp();
  }
}

void Ripper::StartTimedRemovalOnce() {
  // Every contact in space comes through here, but only the first may start the removal.
  if (_removalStarted) return;
  _removalStarted = true;
  StartRoutine(TimedRemoval());
}

}  // namespace Brakkon
