#pragma once
// TornadoImpacted: a body caught by a tornado. The tornado adds it on demand and leaves it on
// the body afterwards, for a later catch. While active it swirls the body inwards and upwards
// around the funnel's axis and keeps the spring that ties the body to the tornado level with
// the body as it rises; a body whose tornado has gone lets itself go. Main thread only.

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/spring_joint.h"

namespace Brakkon {

class Tornado;

class TornadoImpacted : public engine::Component {
  BRAKKON_COMPONENT(TornadoImpacted)

 public:
  /// Damping (N·s/m) of the spring to the funnel, so that a caught body circles instead of
  /// bouncing about.
  static constexpr float kSpringDamper = 1.0f;

  engine::Ref<Tornado> tornado;
  engine::Ref<engine::SpringJoint> spring;
  engine::Ref<engine::RigidBody> rb;
  /// The swirl force and the anchor tracking apply.
  bool active = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("tornado", &TornadoImpacted::tornado);
    f("spring", &TornadoImpacted::spring);
    f("rb", &TornadoImpacted::rb);
    f("active", &TornadoImpacted::active);
  }

  /// Catches the body: a spring of stiffness `springForce` (N/m), reused if the body has one,
  /// from the body to a point on the funnel's axis at the body's height.
  void Init(Tornado* tornadoRef, engine::RigidBody* tornadoRb, float springForce);
  /// Lets the body go: no swirl, no spring.
  void Release();

  /// The direction of the swirl force on a body at `bodyPosition` around a funnel standing at
  /// `tornadoPosition`: the outward direction across `axis` (a unit vector), turned 130°
  /// about the axis (part along the circle, part inwards), then tilted up by `liftDegrees`.
  static engine::Vec3 SwirlDirection(const engine::Vec3& bodyPosition,
                                     const engine::Vec3& tornadoPosition, const engine::Vec3& axis,
                                     float liftDegrees);

  void FixedUpdate() override;
  void Update() override;

 private:
  engine::RigidBody* Body();
  /// The body's height, as a height along the funnel's axis in the tornado body's own space:
  /// the spring's anchor there pulls level with the body.
  float HeightOnAxis(const engine::RigidBody* tornadoRb) const;
};

}  // namespace Brakkon
