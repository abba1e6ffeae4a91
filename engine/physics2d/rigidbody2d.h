#pragma once
// A 2D rigid body in the plane z = 0 (y up). Colliders on its object or below it join its
// shape. Dynamic bodies move under gravity (scaled by `gravityScale`) and write their pose
// back to the transform after each physics step; kinematic and static bodies follow their
// transform.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

class Physics2DSystem;

enum class BodyType2D : int32_t { Dynamic = 0, Kinematic = 1, Static = 2 };

class Rigidbody2D final : public Component {
  BRAKKON_COMPONENT(Rigidbody2D)

 public:
  BodyType2D bodyType = BodyType2D::Dynamic;
  /// Multiplies the world's gravity for this body.
  float gravityScale = 1;
  /// Keeps the body upright (no rotation from contacts).
  bool freezeRotation = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("bodyType", &Rigidbody2D::bodyType);
    f("gravityScale", &Rigidbody2D::gravityScale);
    f("freezeRotation", &Rigidbody2D::freezeRotation);
  }

  /// Linear velocity, m/s. Before the body is in the world, the value waits for it.
  Vec2 GetVelocity() const;
  void SetVelocity(Vec2 velocity);
  /// An instant change of momentum at the centre of mass, N·s.
  void AddImpulse(Vec2 impulse);
  /// Mass from the colliders' areas and densities, kg (0 before it is in the world).
  float GetMass() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics2DSystem;
  Physics2DSystem* _system = nullptr;
  int32_t _slot = -1;  // the system's body slot, -1 while out of the world
  Vec2 _pendingVelocity;
  float _appliedGravityScale = 1;
};

}  // namespace engine
