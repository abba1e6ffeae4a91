#pragma once
// What a collision callback receives. Everything here is seen from the component that
// gets the callback ("this" side): the other collider, the other body, and contacts
// whose normals point out of the other's surface towards this side. The pointers are
// valid during the callback only; keep a Ref<> to hold on to anything longer.

#include <span>

#include "engine/math/vec.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;
class Transform;

struct ContactPoint {
  /// On the other collider's surface (the surface that was struck), world space.
  Vec3 point;
  /// Unit normal out of the other collider's surface, towards this side.
  Vec3 normal;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  /// Distance between the surfaces at this point, metres; negative when they overlap.
  float separation = 0.0f;
  /// Normal impulse the solver applied at this point in the step, N·s.
  float impulse = 0.0f;
};

struct Collision {
  /// The other collider, its body (nullptr when static), object and transform.
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;
  SceneObject* gameObject = nullptr;
  Transform* transform = nullptr;
  /// The other side's velocity relative to this side at the first contact, measured
  /// before the step's solve (m/s); its length is the impact speed. Zero on exit.
  Vec3 relativeVelocity;
  /// Total impulse of the contacts, N·s (along their normals).
  Vec3 impulse;
  /// The touching points; empty on exit.
  std::span<const ContactPoint> contacts;

  int ContactCount() const { return static_cast<int>(contacts.size()); }
  /// Contact `index` in [0, ContactCount()).
  const ContactPoint& GetContact(int index) const { return contacts[static_cast<size_t>(index)]; }
};

}  // namespace engine
