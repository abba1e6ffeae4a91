#pragma once
// A capsule collider: `height` (m, end to end, caps included) along axis `direction`
// (0 x, 1 y, 2 z) with `radius` (m), centred at `center`.

#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider : public Collider {
  BRAKKON_COMPONENT(CapsuleCollider)

 public:
  Vec3 center;
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

  template <class F>
  static void DeclareFields(F& f) {
    Collider::DeclareFields(f);
    f("center", &CapsuleCollider::center);
    f("radius", &CapsuleCollider::radius);
    f("height", &CapsuleCollider::height);
    f("direction", &CapsuleCollider::direction);
  }

  CapsuleCollider() { WatchShapeFields(&center, &direction + 1); }

 protected:
  physics::ShapeDesc DescribeShape() const override {
    physics::ShapeDesc d;
    d.kind = physics::ShapeKind::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return d;
  }
};

}  // namespace engine
