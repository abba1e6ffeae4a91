#include "destruction/rigid_glass.h"

#include <cmath>
#include <span>

#include "characters/character.h"
#include "destruction/blast.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "services/audio_controller.h"
#include "world/gravity_controller.h"
#include "world/room_controller.h"

namespace Brakkon {
namespace {

constexpr float kCrackRadius = 0.5f;
constexpr float kHitSpeed = 5.0f;
constexpr float kSuctionSeconds = 3.6f;
constexpr float kSuctionStep = 0.1f;
constexpr float kForcefieldGoesBelow = 1.5f;
constexpr float kSuctionRadius = 100.0f;
constexpr float kSuctionAcceleration = 100.0f;

}  // namespace

void RigidGlass::Start() {
  meshFilter = GetComponent<engine::MeshFilter>();
  engine::MeshFilter* filter = meshFilter.Get();
  if (!filter || !filter->sharedMesh) return;
  // The cracks are this pane's own: paint into a copy, not the mesh its copies share.
  filter->sharedMesh = std::make_shared<engine::Mesh>(*filter->sharedMesh);
  vertices = filter->sharedMesh->Vertices();
  colours = filter->sharedMesh->Colors();
  // A mesh without colours starts uncracked (red 0).
  if (colours.size() != vertices.size()) colours.assign(vertices.size(), engine::Color::Black());
}

bool RigidGlass::RoomOpenToSpace() {
  if (const GravityController* gravity = GravityController::Find())
    return gravity->overwriteGravity;
  return RoomController::OxygenRemoved;
}

void RigidGlass::GlassHit(const engine::Vec3& position, float damage) {
  hp -= std::fabs(damage);
  if (hp < 0) {
    ShatterGlass();
    return;
  }
  engine::MeshFilter* filter = meshFilter.Get();
  if (!filter || !filter->sharedMesh || colours.size() != vertices.size()) return;
  const engine::Transform& transform = GetTransform();
  for (size_t i = 0; i < vertices.size(); ++i) {
    engine::Color& c = colours[i];
    c.b = 1;
    const float d = engine::Vec3::Distance(position, transform.TransformPoint(vertices[i]));
    if (d < kCrackRadius) c.r = engine::mathf::Clamp01(c.r + 1 - 2 * d);
  }
  // Into the mesh's kept array: a held laser cracks the pane every frame.
  filter->sharedMesh->AssignColors(colours);
}

void RigidGlass::OnCollisionEnter(const engine::Collision& collision) {
  const float v = collision.relativeVelocity.Length();
  if (v <= kHitSpeed) return;
  const engine::Vec3 point =
      collision.ContactCount() > 0 ? collision.GetContact(0).point : GetTransform().GetPosition();
  GlassHit(point, v / 20);
}

void RigidGlass::ShatterGlass() {
  if (broken) return;
  broken = true;
  engine::SceneObject& pane = GetSceneObject();
  engine::Transform& transform = GetTransform();
  if (AudioController* audio = AudioController::Controller.Get())
    audio->PlaySound(breakSound, 1, 1, false);

  if (engine::ParticleSystem* effect = glassShatter.Get()) {
    if (IsSpaceGlass) {
      // The effect outlives the pane.
      effect->GetTransform().SetParent(nullptr, true);
      effect->Play();
    } else {
      const engine::Vec3 position = transform.GetPosition();
      const engine::Quat rotation = transform.GetRotation();
      engine::InstantiateOptions options;
      options.position = &position;
      options.rotation = &rotation;
      GetEngine().Instantiate(effect->GetSceneObject(), options);
    }
  }
  engine::EventLog::Write("rigid_glass_shattered",
                          {{"position", transform.GetPosition()}, {"space", IsSpaceGlass}});

  if (!IsSpaceGlass || RoomOpenToSpace()) {
    std::vector<engine::FixedJoint*> joints;
    pane.GetComponents(joints);
    for (engine::FixedJoint* joint : joints)
      if (engine::RigidBody* body = joint->connectedBody.Get())
        body->AddForce(transform.Forward(), engine::ForceMode::Force);
    GetEngine().Destroy(pane);
    return;
  }

  // The first space pane: the room is open.
  if (AudioController* audio = AudioController::Controller.Get()) audio->OpenSpaceSound();
  RoomController::OxygenRemoved = true;
  if (engine::RigidBody* body = GetComponent<engine::RigidBody>()) GetEngine().Destroy(body);
  // Weightless until the next reset, whatever the gravity panel asks; the controller is the
  // one writer of gravity, and a scene without one keeps its gravity.
  if (GravityController* gravity = GravityController::Find()) {
    gravity->SetYGravityModfier(0);
    gravity->overwriteGravity = true;
  }
  StartRoutine(PullObjects());
  if (auto* renderer = GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(false);
  std::vector<engine::Collider*> colliders;
  pane.GetComponents(colliders);
  for (engine::Collider* c : colliders)
    c->SetEnabled(false);
}

engine::Routine RigidGlass::PullObjects() {
  // A 32-bit countdown, as the timing of the steps depends on it: 37 steps, not 36.
  float countdown = kSuctionSeconds;
  co_await engine::WaitSeconds(kSuctionStep);
  while (true) {
    SuckObjects();
    ++_suctionSteps;
    countdown -= kSuctionStep;
    ShakeCamera(0.25f);
    if (!(countdown > 0)) {
      engine::EventLog::Write("space_suction_ended", {{"steps", _suctionSteps}});
      GetEngine().Destroy(GetSceneObject());
      co_return;
    }
    if (countdown < kForcefieldGoesBelow) {
      if (engine::SceneObject* field = forcefield.Get()) GetEngine().Destroy(*field);
    }
    co_await engine::WaitSeconds(kSuctionStep);
  }
}

void RigidGlass::SuckObjects() {
  const int found = engine::Physics::OverlapSphereNonAlloc(
      suckPos, kSuctionRadius, std::span<engine::Collider*>(rbColliders));
  for (int i = 0; i < found; ++i) {
    engine::Collider* collider = rbColliders[static_cast<size_t>(i)];
    // The body a collider belongs to, also when the collider sits on a child (a chair's
    // seat and legs): furniture built of parts goes out with the rest. A body with several
    // colliders is pulled once.
    engine::RigidBody* body = collider->GetAttachedRigidbody();
    if (!body || PulledEarlierInStep(body, i)) continue;
    if (Character* character = collider->GetComponent<Character>()) character->TurnToRagdoll();
    const engine::Vec3 towards = (suckPos - body->GetPosition()).Normalized();
    body->AddForce(towards * kSuctionAcceleration, engine::ForceMode::Acceleration);
  }
}

bool RigidGlass::PulledEarlierInStep(const engine::RigidBody* body, int index) {
  for (int j = 0; j < index; ++j)
    if (rbColliders[static_cast<size_t>(j)]->GetAttachedRigidbody() == body) return true;
  return false;
}

void RigidGlass::ShakeCamera(float magnitude) {
  ShakeMainCamera(magnitude);
}

}  // namespace Brakkon
