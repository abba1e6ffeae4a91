#pragma once
// A box collider: `size` (m, edge lengths) centred at `center` in local space.

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
  BRAKKON_COMPONENT(BoxCollider)

 public:
  Vec3 center;
  Vec3 size{1, 1, 1};

  template <class F>
  static void DeclareFields(F& f) {
    Collider::DeclareFields(f);
    f("center", &BoxCollider::center);
    f("size", &BoxCollider::size);
  }

  BoxCollider() { WatchShapeFields(&center, &size + 1); }

 protected:
  physics::ShapeDesc DescribeShape() const override {
    physics::ShapeDesc d;
    d.kind = physics::ShapeKind::Box;
    d.center = center;
    d.size = size;
    return d;
  }
};

}  // namespace engine
