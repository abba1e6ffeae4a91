/*
 * Carries a component's settings, motion and forces over to its body in the physics world.
 * Operations on the body start with Sync, which returns null while the body is out of the world;
 * reads then fall back to the transform, zero or false, and writes are dropped. Otherwise Sync
 * first hands over settings edited since the last call, so an operation acts on what the fields
 * hold now. Teleports go straight to the world and the transform, while moves of a kinematic body
 * are only stored in _target and _targetRotation for the physics step.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>
#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"

namespace engine {

// Copies the raw bytes from mass through rollingFriction, so those fields must stay contiguous and
// trivially copyable. Padding is copied as well, which lets SettingsChanged compare the whole
// block with one memcmp.
void RigidBody::NoteSettings() const {
  std::memcpy(_settingsSeen.data(), &mass, SettingsSize());
}

physics::PhysicsWorld* RigidBody::Sync() const {
  if (!_system || _handle.Empty()) return nullptr;
  _system->FlushPending();  // colliders enabled this frame shape the body first
  physics::PhysicsWorld& w = _system->World();
  // The body is ours until OnDisable lets it go: a stale handle here is a bookkeeping bug.
  BRAKKON_ASSERT(w.IsValid(_handle), "RigidBody holds a stale body handle");
  // Each setting is compared with the value last given, so an untouched one costs no call to the
  // world. The mass is recorded even after the warning: a mass of -1 is reported once, not on each
  // later call.
  if (mass != _applied.mass) {
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
      Log::Warning(Log::Join("RigidBody on '", GetSceneObject().Path(), "': mass ", mass,
                             " ignored; it must be a positive number"));
    }
    w.SetMass(_handle, mass);
    _applied.mass = mass;
  }
  if (drag != _applied.drag) {
    w.SetDrag(_handle, drag);
    _applied.drag = drag;
  }
  if (angularDrag != _applied.angularDrag) {
    w.SetAngularDrag(_handle, angularDrag);
    _applied.angularDrag = angularDrag;
  }
  if (useGravity != _applied.useGravity) {
    w.SetUseGravity(_handle, useGravity);
    _applied.useGravity = useGravity;
  }
  if (isKinematic != _applied.isKinematic) {
    w.SetKinematic(_handle, isKinematic);
    _applied.isKinematic = isKinematic;
  }
  if (collisionDetectionMode != _applied.collisionDetectionMode) {
    w.SetCollisionDetectionMode(_handle, collisionDetectionMode);
    _applied.collisionDetectionMode = collisionDetectionMode;
  }
  if (constraints != _applied.constraints) {
    w.SetConstraints(_handle, constraints);
    _applied.constraints = constraints;
  }
  if (maxAngularVelocity != _applied.maxAngularVelocity) {
    w.SetMaxAngularVelocity(_handle, maxAngularVelocity);
    _applied.maxAngularVelocity = maxAngularVelocity;
  }
  // The layer belongs to the scene object, outside the bytes SettingsChanged looks at, so it is
  // compared on its own.
  const int layer = GetSceneObject().GetLayer();
  if (layer != _appliedLayer) {
    w.SetBodyLayer(_handle, layer);
    _appliedLayer = layer;
  }
  NoteSettings();
  return &w;
}

void RigidBody::OnEnable() {
  // Checked before the first Sync, since NoteSettings copies SettingsSize() bytes into the fixed
  // array and would write past its end.
  BRAKKON_ASSERT(SettingsSize() <= kSettingsBytes, "RigidBody settings outgrew their copy");
  _system = &PhysicsSystem::Of(GetEngine());
  _system->Add(*this);
}

// _system stays set afterwards, so from then on Sync depends on an empty handle to see that the
// body is out.
void RigidBody::OnDisable() {
  if (_system) _system->Remove(*this);
}

Vec3 RigidBody::GetVelocity() const {
  physics::PhysicsWorld* w = Sync();
  return w ? w->Velocity(_handle) : Vec3{};
}

void RigidBody::SetVelocity(const Vec3& velocity) {
  if (physics::PhysicsWorld* w = Sync()) w->SetVelocity(_handle, velocity);
}

Vec3 RigidBody::GetAngularVelocity() const {
  physics::PhysicsWorld* w = Sync();
  return w ? w->AngularVelocity(_handle) : Vec3{};
}

void RigidBody::SetAngularVelocity(const Vec3& angularVelocity) {
  if (physics::PhysicsWorld* w = Sync()) w->SetAngularVelocity(_handle, angularVelocity);
}

Vec3 RigidBody::GetPointVelocity(const Vec3& worldPoint) const {
  physics::PhysicsWorld* w = Sync();
  return w ? w->PointVelocity(_handle, worldPoint) : Vec3{};
}

Vec3 RigidBody::GetPosition() const {
  physics::PhysicsWorld* w = Sync();
  if (!w) return GetTransform().GetPosition();
  Vec3 p;
  Quat q;
  w->GetPose(_handle, p, q);
  return p;
}

Quat RigidBody::GetRotation() const {
  physics::PhysicsWorld* w = Sync();
  if (!w) return GetTransform().GetRotation();
  Vec3 p;
  Quat q;
  w->GetPose(_handle, p, q);
  return q;
}

void RigidBody::SetPosition(const Vec3& position) {
  physics::PhysicsWorld* w = Sync();
  if (!w) return;
  Vec3 p;
  Quat q;
  w->GetPose(_handle, p, q);
  w->SetPose(_handle, position, q);
  // A teleport cancels a kinematic move still pending, its target rotation included.
  _movedThisStep = false;
  Transform& t = GetTransform();
  t.SetPosition(position);
  // The world already holds this position, so the transform's change flag must not announce it as
  // a new one.
  t.hasChanged = false;
}

void RigidBody::SetRotation(const Quat& rotation) {
  physics::PhysicsWorld* w = Sync();
  if (!w) return;
  Vec3 p;
  Quat q;
  w->GetPose(_handle, p, q);
  w->SetPose(_handle, p, rotation);
  _movedThisStep = false;
  Transform& t = GetTransform();
  t.SetRotation(rotation);
  t.hasChanged = false;
}

void RigidBody::MovePosition(const Vec3& position) {
  physics::PhysicsWorld* w = Sync();
  if (!w) return;
  if (!isKinematic) {
    SetPosition(position);
    return;
  }
  // The first move of a step fills in the other half of the target from the current pose.
  // MovePosition followed by MoveRotation keeps both: the second call finds _movedThisStep set and
  // leaves _target alone.
  if (!_movedThisStep) _targetRotation = GetRotation();
  _target = position;
  _movedThisStep = true;
}

void RigidBody::MoveRotation(const Quat& rotation) {
  physics::PhysicsWorld* w = Sync();
  if (!w) return;
  if (!isKinematic) {
    SetRotation(rotation);
    return;
  }
  if (!_movedThisStep) _target = GetPosition();
  _targetRotation = rotation;
  _movedThisStep = true;
}

void RigidBody::Sleep() {
  if (physics::PhysicsWorld* w = Sync()) w->Sleep(_handle);
}

void RigidBody::WakeUp() {
  if (physics::PhysicsWorld* w = Sync()) w->WakeUp(_handle);
}

bool RigidBody::IsSleeping() const {
  physics::PhysicsWorld* w = Sync();
  return w && w->IsSleeping(_handle);
}

Vec3 RigidBody::GetCenterOfMass() const {
  physics::PhysicsWorld* w = Sync();
  return w ? w->CenterOfMass(_handle) : Vec3{};
}

void RigidBody::SetCenterOfMass(const Vec3& local) {
  if (physics::PhysicsWorld* w = Sync()) w->SetCenterOfMass(_handle, local, false);
}

void RigidBody::ResetCenterOfMass() {
  if (physics::PhysicsWorld* w = Sync()) w->SetCenterOfMass(_handle, Vec3{}, true);
}

Vec3 RigidBody::GetWorldCenterOfMass() const {
  physics::PhysicsWorld* w = Sync();
  // The object's origin, matching the zero local centre GetCenterOfMass gives in this case.
  return w ? w->WorldCenterOfMass(_handle) : GetTransform().GetPosition();
}

void RigidBody::AddForce(const Vec3& force, ForceMode mode) {
  if (physics::PhysicsWorld* w = Sync()) w->AddForce(_handle, force, mode);
}

void RigidBody::AddRelativeForce(const Vec3& force, ForceMode mode) {
  // The rotation turns the local force into world axes: for a body turned 180° about y, (0, 0, 5)
  // becomes (0, 0, -5).
  if (physics::PhysicsWorld* w = Sync()) w->AddForce(_handle, GetRotation() * force, mode);
}

void RigidBody::AddTorque(const Vec3& torque, ForceMode mode) {
  if (physics::PhysicsWorld* w = Sync()) w->AddTorque(_handle, torque, mode);
}

void RigidBody::AddRelativeTorque(const Vec3& torque, ForceMode mode) {
  if (physics::PhysicsWorld* w = Sync()) w->AddTorque(_handle, GetRotation() * torque, mode);
}

void RigidBody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  if (physics::PhysicsWorld* w = Sync()) w->AddForceAtPosition(_handle, force, worldPoint, mode);
}

void RigidBody::AddExplosionForce(float force, const Vec3& centre, float radius,
                                  float upwardsModifier, ForceMode mode) {
  if (physics::PhysicsWorld* w = Sync()) {
    w->AddExplosionForce(_handle, force, centre, radius, upwardsModifier, mode);
  }
}

}  // namespace engine
