#include "destruction/destroyable.h"

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "world/room.h"
#include "world/room_controller.h"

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
  if (engine::SceneObject* effect = _deathEffect.Get()) {
    // The copy made ahead: it plays when switched on and removes itself when done.
    _deathEffect = nullptr;
    effect->GetTransform().SetPositionAndRotation(position, GetTransform().GetRotation());
    effect->SetActive(true);
  } else {
    SpawnEffect(GetEngine(), deathParticles.Get(), position, GetTransform().GetRotation());
  }
  GetEngine().Destroy(self);
}

void Destroyable::Start() {
  StartRoutine(_PrepareDeathEffect());
}

engine::Routine Destroyable::_PrepareDeathEffect() {
  // Not in the frame the room starts in (a reset's own frame has enough to do).
  co_await engine::NextFrame();
  PrepareDeathEffect();
}

void Destroyable::PrepareDeathEffect() {
  const engine::SceneObject* source = deathParticles.Get();
  if (!source || _deathEffect || GetSceneObject().IsDestroyQueued()) return;
  // Under the room, so that a reset takes it away with it.
  engine::SceneObject* room = nullptr;
  if (RoomController* controller = RoomController::instance.Get())
    if (Room* active = controller->GetActiveRoom()) room = &active->GetSceneObject();
  engine::SceneObject* copy = GetEngine().Instantiate(*source, room);
  if (!copy) return;
  copy->SetActive(false);
  _deathEffect = copy;
  // Its particle buffers, and its places in the lists of enabled renderers and systems.
  std::vector<engine::ParticleSystem*> systems;
  copy->GetComponentsInChildren(systems, true);
  for (engine::ParticleSystem* system : systems)
    system->ReserveParticles();
  engine::ParticleSystem::ReserveEnabled(systems.size());
  engine::Renderer::ReserveEnabled(systems.size());
}

void Destroyable::OnDestroy() {
  // Taken away without dying (a reset): the unused copy goes too.
  if (engine::SceneObject* effect = _deathEffect.Get(); effect && !effect->IsDestroyQueued())
    GetEngine().Destroy(*effect);
  _deathEffect = nullptr;
}

}  // namespace Brakkon
