/*
 * A caught body is driven by two things: a spring towards the funnel's axis, set up in Init, and a
 * swirl force added each physics step while active. Update keeps the spring's anchor at the body's
 * height, so that the spring draws it sideways without working against the lift. The tornado
 * switches `active` with distance, and Release() ends both effects.
 */
#include "weapons/tornado_impacted.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/spring_joint.h"
#include "weapons/tornado.h"

namespace Brakkon {

namespace {

// v turned by `degrees` about the unit axis a (Rodrigues).
engine::Vec3 RotateAbout(const engine::Vec3& v, const engine::Vec3& a, float degrees) {
  const float t = degrees * engine::mathf::kDeg2Rad;
  const float c = std::cos(t);
  const float s = std::sin(t);
  return v * c + engine::Vec3::Cross(a, v) * s + a * (engine::Vec3::Dot(a, v) * (1 - c));
}

}  // namespace

engine::Vec3 TornadoImpacted::SwirlDirection(const engine::Vec3& bodyPosition,
                                             const engine::Vec3& tornadoPosition,
                                             const engine::Vec3& axis, float liftDegrees) {
  // Removing the part along the axis keeps a height difference between body and funnel out of the
  // direction.
  const engine::Vec3 r =
      engine::Vec3::ProjectOnPlane(bodyPosition - tornadoPosition, axis).Normalized();
  const engine::Vec3 d = RotateAbout(r, axis, 130.0f);
  // Tilting about r leaves the inward part as it was. For a body on the +x side, axis +y and a
  // lift of 45, d is about (-0.64, 0, -0.77) and the result about (-0.64, 0.54, -0.54): inwards,
  // up and along the circle.
  return RotateAbout(d, r, liftDegrees);
}

engine::RigidBody* TornadoImpacted::Body() {
  if (!rb) rb = GetComponent<engine::RigidBody>();
  return rb.Get();
}

void TornadoImpacted::Init(Tornado* tornadoRef, engine::RigidBody* tornadoRb, float springForce) {
  active = true;
  tornado = tornadoRef;
  engine::SpringJoint* joint = GetComponent<engine::SpringJoint>();
  if (!joint) joint = GetSceneObject().AddComponent<engine::SpringJoint>();
  spring = joint;
  joint->spring = springForce;
  joint->damper = kSpringDamper;
  // With both distances at zero the spring has no slack and pulls at any offset from the anchor.
  joint->minDistance = 0;
  joint->maxDistance = 0;
  joint->connectedBody = tornadoRb;
  // Automatic configuration has to be off for the anchor set below to be kept.
  joint->autoConfigureConnectedAnchor = false;
  // The point on the funnel's axis at the body's height, in the tornado body's own space.
  joint->connectedAnchor = {0, HeightOnAxis(tornadoRb), 0};
}

void TornadoImpacted::Release() {
  // A body that is out of range or already released is inactive, so no event is written for it.
  if (active) engine::EventLog::Write("tornado_released", {{"name", GetSceneObject().GetName()}});
  active = false;
  if (engine::SpringJoint* joint = spring.Get()) GetEngine().Destroy(joint);
  spring = nullptr;
}

void TornadoImpacted::FixedUpdate() {
  if (!active) return;
  const Tornado* owner = tornado.Get();
  // A tornado queued for destruction can still be reached through the reference, so the queue is
  // checked as well.
  if (!owner || owner->GetSceneObject().IsDestroyQueued()) {
    Release();
    return;
  }
  engine::RigidBody* body = Body();
  if (!body) return;
  const engine::Vec3 d =
      SwirlDirection(GetTransform().GetPosition(), owner->GetTransform().GetPosition(),
                     owner->GetRotationAxis(), owner->lift);
  body->AddForce(d * owner->GetStrength(), engine::ForceMode::Force);
}

void TornadoImpacted::Update() {
  if (!active) return;
  if (engine::SpringJoint* joint = spring.Get()) {
    const engine::Vec3 anchor = joint->connectedAnchor;
    joint->connectedAnchor = {anchor.x, HeightOnAxis(joint->connectedBody.Get()), anchor.z};
  }
}

float TornadoImpacted::HeightOnAxis(const engine::RigidBody* tornadoRb) const {
  const engine::Vec3 body = GetTransform().GetPosition();
  if (!tornadoRb) return body.y;
  const engine::Transform& funnel = tornadoRb->GetTransform();
  // For an upright, unscaled funnel at height 0.75, a body at 2.75 gives 2.
  return funnel.InverseTransformPoint({funnel.GetPosition().x, body.y, funnel.GetPosition().z}).y;
}

}  // namespace Brakkon
