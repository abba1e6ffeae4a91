/*
 * Turns a pointer release into a blast in the room. Update follows one chain: the main camera
 * casts a ray through the pointer, the hit point becomes the centre of the blast, and the rigid
 * bodies around it are pushed. With no release, no main camera or no hit, the frame ends there and
 * nothing is logged. Sound and shake come last and are optional.
 */
#include "app/sandbox_poke.h"

#include <array>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/event_log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "platform/camera_shake/camera_shaker.h"

namespace Brakkon::app {

SandboxPoke::SandboxPoke() = default;
SandboxPoke::~SandboxPoke() = default;

void SandboxPoke::Update() {
  const engine::Input& input = GetEngine().GetInput();
  if (!input.PointerUp()) return;
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(input.PointerPosition()), hit)) return;

  // The fixed array keeps the search off the heap and caps one blast at 64 colliders.
  std::array<engine::Collider*, 64> found{};
  const int count = engine::Physics::OverlapSphereNonAlloc(hit.point, radius, found);
  for (int i = 0; i < count; ++i) {
    if (engine::RigidBody* body = found[static_cast<size_t>(i)]->GetAttachedRigidbody())
      body->AddExplosionForce(force, hit.point, radius, 0.5f, engine::ForceMode::VelocityChange);
  }
  engine::EventLog::Write("explosion",
                          {{"position", hit.point}, {"radius", radius}, {"force", force}});

  if (engine::AudioSystem* audio = engine::AudioSystem::Current()) {
    // Made at the first blast that finds an audio system, then reused by later ones.
    if (!_source) _source = std::make_unique<engine::AudioSource>(audio->Device());
    _source->PlayOneShot(audio->Sounds().Find(sound), 1.0f);
  }
  if (auto* shaker = camera->GetSceneObject().GetComponentInParent<platform::CameraShaker>())
    shaker->ShakeOnce(1.5f, 8.0f, 0.05f, 0.5f);
}

}  // namespace Brakkon::app
