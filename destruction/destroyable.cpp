#include "destruction/destroyable.h"

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace Brakkon {

namespace {

void SpawnEffect(engine::Engine& engine, const engine::SceneObject* effect,
                 const engine::Vec3& position, const engine::Quat& rotation) {
  if (!effect) return;
  engine::InstantiateOptions options;
  options.position = &position;
  options.rotation = &rotation;
  engine.Instantiate(*effect, options);
}

}  // namespace

Destroyable* Destroyable::Of(const engine::Collider& collider) {
  if (auto* own = collider.GetSceneObject().GetComponent<Destroyable>()) return own;
  if (engine::RigidBody* body = collider.GetAttachedRigidbody())
    return body->GetSceneObject().GetComponent<Destroyable>();
  return nullptr;
}

void Destroyable::ApplyDamage(const engine::Vec3& position, float force) {
  // Several hits can land in the frame of the last one (a shotgun's pellets): the object is
  // only destroyed at the end of the frame, and must not die twice.
  if (GetSceneObject().IsDestroyQueued()) return;
  hp -= force;
  if (hp <= 0) {
    DestroyDestroyable();
    return;
  }
  SpawnEffect(GetEngine(), particles.Get(), position, engine::Quat::Identity());
}

void Destroyable::DestroyDestroyable() {
  engine::SceneObject& self = GetSceneObject();
  if (self.IsDestroyQueued()) return;
  const engine::Vec3 position = GetTransform().GetPosition();
  engine::EventLog::Write("destroyable_destroyed",
                          {{"name", self.GetName()}, {"position", position}});
  SpawnEffect(GetEngine(), deathParticles.Get(), position, GetTransform().GetRotation());
  GetEngine().Destroy(self);
}

}  // namespace Brakkon
