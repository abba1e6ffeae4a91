/*
 * Pushes a rigid body with a repeated torque, and does nothing when there is no body.
 */
#include "destruction/swing_object.h"

#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"

namespace Brakkon {
namespace {

constexpr float kPushTorque = 4.0f;    // N·m along the object's forward direction
constexpr float kPushInterval = 1.0f;  // s

}  // namespace

void SwingObject::Start() {
  rb = GetComponent<engine::RigidBody>();
}

void SwingObject::Update() {
  wait -= engine::Time::DeltaTime();
  if (wait >= 0) return;
  // Set afresh, not added to, so a long frame yields one push instead of several.
  wait = kPushInterval;
  if (engine::RigidBody* body = rb.Get())
    body->AddRelativeTorque(GetTransform().Forward() * kPushTorque, engine::ForceMode::Force);
}

}  // namespace Brakkon
