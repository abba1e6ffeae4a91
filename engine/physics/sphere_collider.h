#pragma once
// A sphere collider of `radius` (m) around `center`; the largest scale axis scales it.

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider : public Collider {
  BRAKKON_COMPONENT(SphereCollider)

 public:
  Vec3 center;
  float radius = 0.5f;

  template <class F>
  static void DeclareFields(F& f) {
    Collider::DeclareFields(f);
    f("center", &SphereCollider::center);
    f("radius", &SphereCollider::radius);
  }

  SphereCollider() { WatchShapeFields(&center, &radius + 1); }

 protected:
  physics::ShapeDesc DescribeShape() const override {
    physics::ShapeDesc d;
    d.kind = physics::ShapeKind::Sphere;
    d.center = center;
    d.radius = radius;
    return d;
  }
};

}  // namespace engine
