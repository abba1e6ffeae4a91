#include "destruction/breakable.h"

#include "characters/character.h"
#include "destruction/blast.h"
#include "destruction/breakable_surface.h"
#include "destruction/rigid_glass.h"
#include "destruction/scene_light.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/component_kind.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "services/audio_controller.h"
#include "world/arcade_machine.h"
#include "world/room.h"
#include "world/room_controller.h"

namespace Brakkon {

Breakable* Breakable::Of(const engine::Collider& collider) {
  if (auto* own = collider.GetSceneObject().GetComponent<Breakable>()) return own;
  if (engine::RigidBody* body = collider.GetAttachedRigidbody())
    return body->GetSceneObject().GetComponent<Breakable>();
  return nullptr;
}

void Breakable::Start() {
  _rb.clear();
  if (engine::SceneObject* brokenVersion = _brokenVersion.Get()) {
    std::vector<engine::RigidBody*> bodies;
    // (Every breakable of a room starts in the frame the room is switched on.)
    engine::physics::ComponentKind<engine::RigidBody>::InTree(*brokenVersion, bodies, true);
    for (engine::RigidBody* body : bodies)
      _rb.emplace_back(body);
  }

  // A shard of a pane is a copy of a broken breakable: it never breaks again, so it needs
  // no effects of its own.
  if (broken) return;
  // Under the room, so that a reset takes them away with it.
  engine::SceneObject* room = nullptr;
  if (RoomController* controller = RoomController::instance.Get())
    if (Room* active = controller->GetActiveRoom()) room = &active->GetSceneObject();
  _shatterParticlesInstances.clear();
  for (const engine::Ref<engine::SceneObject>& effect : _shatterParticles) {
    const engine::SceneObject* source = effect.Get();
    if (!source) continue;
    engine::SceneObject* instance = GetEngine().Instantiate(*source, room);
    instance->SetActive(false);
    _shatterParticlesInstances.emplace_back(instance);
  }
  BookPreparation();
}

bool Breakable::CheckForce(float force) {
  if (!(force >= kMinimumImpact)) return false;  // also refuses NaN
  if (_breakforce < force) {
    _breakforce = 0;
    return true;
  }
  _breakforce -= force / 2;
  return false;
}

void Breakable::Break(float force) {
  if (broken) return;
  if (CheckForce(force)) Break();
}

void Breakable::Break(float force, float distance, const engine::Vec3& position) {
  if (broken) return;
  const float a =
      (1 - engine::Vec3::Distance(GetTransform().GetPosition(), position) / distance) * force;
  if (a >= kMinimumImpact) {
    if (_breakforce < a)
      _breakforce = 0;
    else
      _breakforce -= a / 2;
  }
  breakForce = force;
  breakDist = distance;
  breakPos = position;
  Break();
}

void Breakable::OnCollisionEnter(const engine::Collision& collision) {
  if (CheckForce(collision.relativeVelocity.Length())) Break();
}

void Breakable::Break() {
  if (broken || _breakforce > 0) return;
  broken = true;
  engine::EventLog::Write("breakable_broken", {{"name", GetSceneObject().GetName()},
                                               {"position", GetTransform().GetPosition()},
                                               {"explosive", _explosive}});
  PlayBreakSound();
  if (auto* machine = GetComponent<ArcadeMachine>()) machine->ArcadeInteraction();

  // The blast goes off while the object is still in place and before its pieces appear;
  // explosive neighbours it sets off break inside this call.
  if (_explosive) StartRoutine(_Explode());

  if (_window) {
    // The pane hides itself as it fractures.
    if (auto* surface = GetComponent<BreakableSurface>())
      surface->Break(GetTransform().GetPosition(), engine::Vec3::Zero(), 0, 0, false);
  } else {
    ShowBrokenVersion();
    SwitchOffIntact();
    PlayShatterEffects();
  }

  if (RigidGlass* glass = breakRigidGlass.Get()) glass->ShatterGlass();
  PowerDown();
}

void Breakable::SwitchOffIntact() {
  engine::SceneObject& intact = GetSceneObject();
  // As one tree: the object's colliders leave the world with its body instead of staying
  // behind as static ones for the moment until their own objects switch off.
  auto switchOff = [&intact] { intact.SetActive(false); };
  engine::PhysicsSystem* physics = engine::PhysicsSystem::Current();
  // (Inside another tree's removal, the object simply leaves with that one.)
  if (physics && !physics->World().InBulkRemoval())
    physics->RemoveTree(intact, switchOff);
  else
    switchOff();
}

void Breakable::ShowBrokenVersion() {
  engine::SceneObject* brokenVersion = _brokenVersion.Get();
  if (!brokenVersion) return;
  engine::Transform& own = GetTransform();
  engine::Transform& pieces = brokenVersion->GetTransform();
  // Kept inside this object, it would go dark with it: it joins the object's parent.
  if (pieces.IsChildOf(own)) pieces.SetParent(own.GetParent(), true);
  pieces.SetPositionAndRotation(own.GetPosition(), own.GetRotation());
  brokenVersion->SetActive(true);

  const auto* body = GetComponent<engine::RigidBody>();
  const engine::Vec3 velocity = body ? body->GetVelocity() : engine::Vec3::Zero();
  // After a plain impact there is no blast to throw the pieces with.
  const bool blasted = breakForce != 0 && breakDist > 0;
  for (const engine::Ref<engine::RigidBody>& ref : _rb) {
    engine::RigidBody* piece = ref.Get();
    if (!piece) continue;
    piece->SetVelocity(velocity);
    if (blasted)
      piece->AddExplosionForce(breakForce, breakPos, breakDist, 0.0f, engine::ForceMode::Force);
  }
}

void Breakable::PlayShatterEffects() {
  const engine::Vec3 position = GetTransform().GetPosition();
  const engine::Quat rotation = GetTransform().GetRotation();
  for (const engine::Ref<engine::SceneObject>& ref : _shatterParticlesInstances) {
    engine::SceneObject* instance = ref.Get();
    if (!instance) continue;
    instance->SetActive(true);
    instance->GetTransform().SetPositionAndRotation(position, rotation);
    if (auto* particles = instance->GetComponentInChildren<engine::ParticleSystem>())
      particles->Play();
  }
}

void Breakable::PlayBreakSound() {
  if (_breakSound.empty() || !AudioController::Controller) return;
  const int pick = engine::Random::Global().Range(0, static_cast<int>(_breakSound.size()));
  AudioController::Controller->PlaySound(_breakSound[static_cast<size_t>(pick)], 1, 1, false);
}

void Breakable::PowerDown() {
  engine::SceneObject* glow = powerConnect.Get();
  if (!glow) return;
  // The renderer's own copy: other fittings sharing the material keep glowing.
  if (auto* renderer = glow->GetComponent<engine::Renderer>())
    renderer->GetMaterial()->SetFloat(engine::shader_ids::EmissionIntensity(), 0.0f);
}

void Breakable::Explode() {
  StartRoutine(_Explode());
}

engine::Routine Breakable::_Explode() {
  SceneLight::ChangeLightIntensity(20);
  ShakeCameraForBlast(_explosiveForce);
  BlastBreakObjects();
  co_await engine::NextFrame();
}

void Breakable::BlastBreakObjects() {
  StartRoutine(_BlastBreakObjects());
}

engine::Routine Breakable::_BlastBreakObjects() {
  // A blast this one sets off may come back to this object (Explode on an intact explosive)
  // and run a blast of its own inside this walk.
  BlastWalk(GetTransform().GetPosition(), _explosiveRange, engine::kAllLayers, kBlastVoxelStrength,
            [this](engine::Collider& collider) { BreakApart(collider); });
  co_await engine::NextFrame();
}

void Breakable::BreakApart(engine::Collider& _collider) {
  const engine::Vec3 centre = GetTransform().GetPosition();
  engine::SceneObject& object = _collider.GetSceneObject();
  if (object.GetLayer() == breakableObjectLayer) {
    // Its own blast does not reach the object itself: after a break it would be ignored
    // anyway, and an Explode of an intact object would otherwise break it and go off twice.
    Breakable* other = Of(_collider);
    if (other && other != this) other->Break(_explosiveForce, _explosiveRange, centre);
    return;
  }
  if (object.CompareTag(BreakableSurface::glassTag)) {
    if (auto* surface = object.GetComponent<BreakableSurface>())
      surface->Break(object.GetTransform().GetPosition(), centre, _explosiveForce, _explosiveRange,
                     false);
    return;
  }
  if (object.CompareTag(Character::RagdollTag)) {
    if (auto* character = object.GetComponent<Character>())
      character->BlastRagdoll(_explosiveForce, centre, _explosiveRange, 1);
    return;
  }
  // Without a broken version there is no centre to push from: plain bodies stay put.
  if (_rb.empty()) return;
  auto* body = object.GetComponent<engine::RigidBody>();
  if (!body) return;
  engine::RigidBody* first = _rb.front().Get();
  const engine::Vec3 from = first ? first->GetWorldCenterOfMass() : centre;
  body->AddExplosionForce(_explosiveForce, from, _explosiveRange, 0.0f, engine::ForceMode::Force);
}

}  // namespace Brakkon
