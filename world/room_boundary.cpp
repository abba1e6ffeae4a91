#include "world/room_boundary.h"

#include "engine/core/event_log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace Brakkon {

void RoomBoundary::OnTriggerExit(engine::Collider& other) {
  engine::RigidBody* body = other.GetAttachedRigidbody();
  // Colliders without a rigid body have no motion to stop.
  if (!body) return;
  body->drag = kStopDrag;
  body->SetVelocity(engine::Vec3::Zero());
  body->SetAngularVelocity(engine::Vec3::Zero());
  // Without this, gravity would keep accelerating the body after its velocity was cleared. Nothing
  // here restores drag or gravity if it comes back inside.
  body->useGravity = false;
  engine::EventLog::Write("room_boundary_left", {{"object", body->GetSceneObject().GetName()},
                                                 {"position", body->GetPosition()}});
}

}  // namespace Brakkon
