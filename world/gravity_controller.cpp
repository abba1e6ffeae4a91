#include "world/gravity_controller.h"

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "world/room_controller.h"

namespace Brakkon {

namespace {
engine::Ref<GravityController> live;
}

GravityController* GravityController::Find() {
  if (GravityController* found = live.Get()) return found;
  return engine::Engine::Exists() ? engine::Engine::Get().FindObjectOfType<GravityController>()
                                  : nullptr;
}

void GravityController::Awake() {
  live = this;
  overwriteGravity = false;
  startingGravity = engine::Physics::GetGravity();
  StaticGravity = startingGravity.y;
  _bodies.reserve(256);
}

void GravityController::OnEnable() {
  RoomController::onResetRoomE.Subscribe(this, &GravityController::ResetRoom);
}

void GravityController::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &GravityController::ResetRoom);
}

void GravityController::OnDestroy() {
  // Gravity is global: the next scene must not inherit a weightless or upside-down room.
  engine::Physics::SetGravity(startingGravity);
  StaticGravity = startingGravity.y;
  if (live.Get() == this) live = nullptr;
}

void GravityController::SetYGravityModfier(float modifier) {
  if (overwriteGravity) return;
  defaultGravity = false;
  engine::Vec3 gravity = engine::Physics::GetGravity();
  gravity.y = startingGravity.y * modifier;
  engine::Physics::SetGravity(gravity);
  StaticGravity = gravity.y;
  engine::EventLog::Write("gravity", {{"value", gravity.y}});
  WakeupRigidbodies();
}

void GravityController::WakeupRigidbodies() {
  // The bodies in the physics world are those of the active objects of the loaded scenes
  // (a disabled body has nothing to wake), without a search of every scene object: a reset
  // comes here with two rooms in the scenes. Copied first: waking one applies its settings.
  _bodies.clear();
  if (const engine::PhysicsSystem* physics = engine::PhysicsSystem::Current())
    _bodies.assign(physics->Bodies().begin(), physics->Bodies().end());
  for (engine::RigidBody* body : _bodies)
    body->WakeUp();
}

void GravityController::ResetRoom() {
  overwriteGravity = false;
  SetYGravityModfier(1);
  defaultGravity = true;
}

}  // namespace Brakkon
