/*
 * Initialisation places and sizes the funnel, and use makes it active. From then on Update moves
 * it, fades it and counts down its life, while FixedUpdate sorts the caught bodies by distance:
 * far ones are pulled in here, near ones are left to their own TornadoImpacted to swirl. The
 * trigger callbacks fill and empty impactedObjects. The flag `active` links these paths: once it
 * is false, Update fades the funnel out and OnTriggerStay lets the remaining bodies go.
 */
#include "weapons/tornado.h"

#include <algorithm>

#include "characters/character.h"
#include "destruction/blast.h"
#include "destruction/debris_retirement.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/shader.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/audio_controller.h"
#include "weapons/tornado_impacted.h"
#include "weapons/weapon_reach.h"

namespace Brakkon {

void Tornado::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  const float radius = Radius();
  if (engine::Collider* trigger = thisTrigger.Get())
    trigger->GetTransform().SetLocalScale({radius, kTriggerHeightScale, radius});
  // Keeps the full lifetime before Update starts to count `life` down; FixedUpdate takes the
  // funnel's age from the difference.
  maxLife = life;
  GetTransform().SetPosition({hit.point.x, kBaseHeight, hit.point.z});
  // SwirlDirection needs a unit axis, and it gets this one through GetRotationAxis().
  rotationAxis = rotationAxis.Normalized();
  if (!rb) rb = GetComponent<engine::RigidBody>();
  if (engine::RigidBody* body = rb.Get()) body->isKinematic = true;
}

void Tornado::OnUseWeapon() {
  active = true;
  if (engine::MeshRenderer* renderer = mesh.Get()) {
    std::vector<engine::MeshRenderer*> layers;
    renderer->GetSceneObject().GetComponentsInChildren(layers, true);
    // The funnel's own material has to come first, because Alpha() and FunnelMaterial() read
    // element 0. The loop skips this renderer so that its material is not listed twice.
    _materials.push_back(renderer->GetMaterial());
    for (engine::MeshRenderer* layer : layers)
      if (layer != renderer) _materials.push_back(layer->GetMaterial());
  }
  // Update moves towards newPosition before it looks at moveTime, so a target must be picked
  // before the first active frame.
  SetMovePosition();
  // One long rumble for the whole life of the funnel.
  ShakeMainCamera(3, 4, life + 1.5f, life + 1.5f);
  if (data.ShootAudio && AudioController::Controller)
    AudioController::Controller->PlaySound(data.ShootAudio, 2, 1, false);
  for (const engine::Ref<engine::ParticleSystem>& p : particles)
    if (engine::ParticleSystem* system = p.Get()) system->Play();
  engine::EventLog::Write("tornado_started", {{"position", GetTransform().GetPosition()}});
}

void Tornado::SetMovePosition() {
  engine::Random& random = engine::Random::Global();
  // The integer range leaves out its upper bound, so 5 is never drawn; the distances below use
  // float bounds.
  moveTime = engine::Time::GameTime() + random.Range(2, 5);
  const float dx = random.Range(-movementDistance, movementDistance);
  const float dz = random.Range(-movementDistance, movementDistance);
  newPosition = GetTransform().GetPosition() + engine::Vec3{dx, 0, dz};
  // With a half extent of 8, a funnel at x = 6 that draws dx = 5 gets 8 as its target instead of
  // 11.
  if (wanderHalfExtent > 0) {
    newPosition.x = engine::mathf::Clamp(newPosition.x, -wanderHalfExtent, wanderHalfExtent);
    newPosition.z = engine::mathf::Clamp(newPosition.z, -wanderHalfExtent, wanderHalfExtent);
  }
}

float Tornado::Alpha() const {
  return _materials.empty() ? 0.0f : _materials[0]->GetFloat(engine::shader_ids::Alpha());
}

void Tornado::SetAlpha(float alpha) {
  for (engine::Material* material : _materials)
    material->SetFloat(engine::shader_ids::Alpha(), engine::mathf::Clamp01(alpha));
}

void Tornado::Update() {
  if (IsBeingRemoved(GetSceneObject())) return;
  const float dt = engine::Time::DeltaTime();
  if (!active) {
    // Fading from 1 to 0 takes two seconds, which fits within kRemovalDelay. Before OnUseWeapon
    // the funnel is inactive too, but _materials is still empty then and nothing changes.
    SetAlpha(Alpha() - 0.5f * dt);
    return;
  }
  engine::Transform& transform = GetTransform();
  const engine::Vec3 position = transform.GetPosition();
  // Each frame covers a share of the remaining distance, so the funnel slows as it gets near: with
  // Speed 2 and a 0.02 s frame it covers 4%. The clamp keeps a long frame from overshooting the
  // target.
  transform.SetPosition(position +
                        (newPosition - position) * engine::mathf::Clamp01(dt * data.Speed));
  SetAlpha(Alpha() + dt);
  if (moveTime < engine::Time::GameTime()) SetMovePosition();
  life -= dt;
  if (life <= 0) {
    // Clearing the flag sends later updates down the fade path, so the end of life is handled, and
    // RemoveLater started, just once.
    active = false;
    for (const engine::Ref<engine::ParticleSystem>& p : particles)
      if (engine::ParticleSystem* system = p.Get()) system->Stop();
    engine::EventLog::Write("tornado_ended",
                            {{"caught", static_cast<int>(impactedObjects.size())}});
    StartRoutine(RemoveLater());
  }
}

engine::Routine Tornado::RemoveLater() {
  co_await engine::WaitSeconds(kRemovalDelay);
  OnExitWeapon();
}

void Tornado::FixedUpdate() {
  if (!active || IsBeingRemoved(GetSceneObject())) return;
  const engine::Vec3 centre = GetTransform().GetPosition();
  const float radius = Radius();
  // Resting pieces taken out of physics on its way are bodies again, for its trigger (as
  // wide as the radius, taller than it) to catch.
  DebrisRetirement::BringBackAround(centre, radius * 1.5f + kTriggerHeightScale);
  for (const engine::Ref<TornadoImpacted>& entry : impactedObjects) {
    TornadoImpacted* caught = entry.Get();
    if (!caught) continue;  // destroyed bodies are skipped
    engine::Vec3 offset = centre - caught->GetTransform().GetPosition();
    // The first and the last second ramp the pull (and the radius test) from and to nothing.
    if (life > maxLife - 1)
      offset = offset * (maxLife - life);
    else if (life < 1)
      offset = offset * life;
    // The ramped offset is what gets tested. With maxLife 10 and life 9.75, a body 8 m away counts
    // as 2 m away, so at a radius of 5 it swirls instead of being pulled. Outside the radius the
    // offset itself is the force, so the pull grows with distance.
    if (offset.Length() > radius) {
      // TornadoImpacted fills its rb only when it first swirls, so a body that has been out of
      // range since its catch may not have it yet.
      if (engine::RigidBody* body =
              caught->rb.Get() ? caught->rb.Get() : caught->GetComponent<engine::RigidBody>())
        body->AddForce(offset, engine::ForceMode::Force);
      // This stops the swirl and the anchor tracking only; the spring stays until Release().
      caught->active = false;
    } else {
      caught->active = true;
    }
  }
}

engine::SceneObject* Tornado::CaughtObject(engine::Collider& other) {
  engine::RigidBody* body = other.GetAttachedRigidbody();
  return body ? &body->GetSceneObject() : nullptr;
}

void Tornado::OnTriggerEnter(engine::Collider& other) {
  if (other.isTrigger || IsBeingRemoved(GetSceneObject())) return;
  engine::SceneObject* object = CaughtObject(other);
  if (!object || object == &GetSceneObject()) return;
  // A dummy falls over first; its limbs then come loose and are caught one by one.
  if (Character* character = CharacterOf(other.GetSceneObject()))
    if (!character->IsRagdoll()) character->TurnToRagdoll();
  auto* caught = object->GetComponent<TornadoImpacted>();
  if (!caught) caught = object->AddComponent<TornadoImpacted>();
  // A body with several colliders can come through here more than once. Init then sets up the same
  // spring again, and the search below keeps the body from being listed twice.
  caught->Init(this, rb.Get(), Force());
  const engine::Ref<TornadoImpacted> ref(caught);
  if (std::find(impactedObjects.begin(), impactedObjects.end(), ref) == impactedObjects.end()) {
    impactedObjects.push_back(ref);
    engine::EventLog::Write("tornado_caught", {{"name", object->GetName()}});
  }
}

void Tornado::Drop(engine::Collider& other) {
  engine::SceneObject* object = CaughtObject(other);
  if (!object) return;
  auto* caught = object->GetComponent<TornadoImpacted>();
  if (!caught) return;
  // Another collider of the same body may bring a second call; by then the spring is cleared and
  // the entry erased, so it has no further effect.
  caught->Release();
  std::erase(impactedObjects, engine::Ref<TornadoImpacted>(caught));
}

void Tornado::OnTriggerStay(engine::Collider& other) {
  // Bodies still inside when the funnel's life ends have not left the trigger, so they are dropped
  // here. One that enters during the fade is caught first and dropped at its next stay callback.
  if (other.isTrigger || active) return;
  Drop(other);
}

void Tornado::OnTriggerExit(engine::Collider& other) {
  if (other.isTrigger) return;
  Drop(other);
}

}  // namespace Brakkon
