#pragma once
// The base of 2D colliders. A collider joins the Rigidbody2D on its object or the nearest
// one above it; with none, it is static. The object's layer is what query masks select, and
// its scale (x, y) applies to the shape. Triggers report overlaps (OnTriggerEnter2D) to
// Contact2DListener components on the collider's object and on its body's object.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

class Physics2DSystem;
class Rigidbody2D;

class Collider2D : public Component {
  BRAKKON_COMPONENT(Collider2D)

 public:
  bool isTrigger = false;
  /// Centre of the shape in the object's local space (before scale), m.
  Vec2 offset;
  float density = 1;
  float friction = 0.4f;

  template <class F>
  static void DeclareFields(F& f) {
    f("isTrigger", &Collider2D::isTrigger);
    f("offset", &Collider2D::offset);
    f("density", &Collider2D::density);
    f("friction", &Collider2D::friction);
  }

  /// The body this collider belongs to, or nullptr when it is static or out of the world.
  Rigidbody2D* GetAttachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

  struct Shape {
    bool circle = false;
    Vec2 size;  // box edge lengths, m
    float radius = 0;
  };
  virtual Shape DescribeShape() const = 0;

 private:
  friend class Physics2DSystem;
  Physics2DSystem* _system = nullptr;
  int32_t _slot = -1;  // the system's collider slot, -1 while out of the world
};

class BoxCollider2D final : public Collider2D {
  BRAKKON_COMPONENT(BoxCollider2D)

 public:
  Vec2 size{1, 1};

  template <class F>
  static void DeclareFields(F& f) {
    Collider2D::DeclareFields(f);
    f("size", &BoxCollider2D::size);
  }
  Shape DescribeShape() const override { return {false, size, 0}; }
};

class CircleCollider2D final : public Collider2D {
  BRAKKON_COMPONENT(CircleCollider2D)

 public:
  float radius = 0.5f;

  template <class F>
  static void DeclareFields(F& f) {
    Collider2D::DeclareFields(f);
    f("radius", &CircleCollider2D::radius);
  }
  Shape DescribeShape() const override { return {true, {}, radius}; }
};

/// A component that wants to hear of 2D contacts on its object implements this.
class Contact2DListener {
 public:
  virtual ~Contact2DListener() = default;
  /// `other` began to overlap a trigger of this object (or this object's trigger).
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  /// `other` began to touch a solid collider of this object.
  virtual void OnCollisionEnter2D(Collider2D& /*other*/) {}
};

}  // namespace engine
