#pragma once
// A rigid body: puts its scene object under the physics world's control. Colliders on the
// object and on its children (down to the next rigid body) make up its shape. Dynamic
// bodies write their pose back to the transform after each physics step; kinematic bodies
// follow their transform (or MovePosition / MoveRotation) and push dynamic bodies they
// sweep through.
//
// Settings are public fields (also read from content files) and take effect at the next
// physics step, or at once when an operation of the body is called. While the object is
// inactive the body is out of the world and its operations do nothing.
//
// Units: kg, m, s, N, N·m; angular velocities in rad/s.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"

namespace engine {

class PhysicsSystem;

template <>
struct EnumNames<CollisionDetectionMode> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 4> kNames = {
      "Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative"};
  static constexpr std::array<CollisionDetectionMode, 4> kValues = {
      CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous,
      CollisionDetectionMode::ContinuousDynamic, CollisionDetectionMode::ContinuousSpeculative};
};

class RigidBody : public Component {
  BRAKKON_COMPONENT(RigidBody)

 public:
  float mass = 1.0f;
  /// Linear drag: each step the velocity is scaled by 1 / (1 + drag * dt).
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  /// RigidbodyConstraints bits (kFreezePositionX...).
  uint32_t constraints = kFreezeNone;
  /// rad/s; faster spins are clamped after each step.
  float maxAngularVelocity = 7.0f;
  /// Resistance to rolling on what the body rests on (m, the lever of the resisting
  /// torque); round bodies without it never come to rest on a surface that is not
  /// perfectly level. Read when the body is created.
  float rollingFriction = 0.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("mass", &RigidBody::mass);
    f("drag", &RigidBody::drag);
    f("angularDrag", &RigidBody::angularDrag);
    f("useGravity", &RigidBody::useGravity);
    f("isKinematic", &RigidBody::isKinematic);
    f("collisionDetectionMode", &RigidBody::collisionDetectionMode);
    f("constraints", &RigidBody::constraints);
    f("maxAngularVelocity", &RigidBody::maxAngularVelocity);
    f("rollingFriction", &RigidBody::rollingFriction);
  }

  // ---- Motion ----

  Vec3 GetVelocity() const;
  void SetVelocity(const Vec3& velocity);
  Vec3 GetAngularVelocity() const;
  void SetAngularVelocity(const Vec3& angularVelocity);
  /// Velocity (m/s) of the body at a world point.
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;

  /// The body's pose in the world (its object's origin), as the physics world has it.
  Vec3 GetPosition() const;
  Quat GetRotation() const;
  /// Teleports the body and its transform.
  void SetPosition(const Vec3& position);
  void SetRotation(const Quat& rotation);
  /// Kinematic bodies travel there during the next step, pushing what they sweep through;
  /// dynamic bodies are teleported.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  /// Centre of mass in the object's local frame; computed from the colliders until set.
  Vec3 GetCenterOfMass() const;
  void SetCenterOfMass(const Vec3& local);
  /// Back to the centre computed from the colliders.
  void ResetCenterOfMass();
  Vec3 GetWorldCenterOfMass() const;

  // ---- Forces (see ForceMode; each wakes the body; kinematic bodies ignore them) ----

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  /// Force in the body's local axes.
  void AddRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  /// Pushes away from `centre` with `force` × (1 − d / radius), d the distance from the
  /// centre to the centre of mass; nothing outside the radius. `upwardsModifier` (m)
  /// lowers the centre for the direction only, so the push lifts.
  void AddExplosionForce(float force, const Vec3& centre, float radius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  // ---- Runtime ----

  void OnEnable() override;
  void OnDisable() override;

  /// The world handle while the body is in the world (for the physics module).
  physics::BodyHandle Handle() const { return _handle; }

 private:
  friend class PhysicsSystem;
  /// Pushes changed settings to the world; returns the world, or nullptr when out of it.
  physics::PhysicsWorld* Sync() const;
  /// The settings fields (mass up to rollingFriction) as plain bytes, as Sync last saw them:
  /// the step compares them instead of each setting.
  static constexpr size_t kSettingsBytes = 40;
  size_t SettingsSize() const {
    return static_cast<size_t>(reinterpret_cast<const std::byte*>(&rollingFriction + 1) -
                               reinterpret_cast<const std::byte*>(&mass));
  }
  bool SettingsChanged() const {
    return std::memcmp(&mass, _settingsSeen.data(), SettingsSize()) != 0;
  }
  void NoteSettings() const;

  // Read every step, so kept together right after the settings.
  mutable std::array<std::byte, kSettingsBytes> _settingsSeen{};
  Transform* _transform = nullptr;  // its object's, while in the system
  physics::BodyHandle _handle;
  bool _movedThisStep = false;  // MovePosition / MoveRotation on a kinematic body
  bool _listedMoved = false;    // in the system's list of bodies moved by code
  int32_t _slot = -1;           // in the system's body list
  PhysicsSystem* _system = nullptr;
  Collider* _firstCollider = nullptr;  // the colliders that belong to it (see Collider)
  // Settings as last given to the world.
  mutable physics::BodyDesc _applied;
  mutable int _appliedLayer = 0;
  Vec3 _target;
  Quat _targetRotation;
};

}  // namespace engine
