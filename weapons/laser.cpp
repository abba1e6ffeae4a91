#include "weapons/laser.h"

#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "weapons/weapon_reach.h"

namespace Brakkon {

engine::Vec3 Laser::SetSpawnPos() const {
  return BelowCameraRig(GetTransform().GetPosition());
}

void Laser::FetchParts() {
  if (_fetched) return;
  _fetched = true;
  _beamAudioSource.Fetch(data.ShootAudio);
  // Direct children only; the last one tagged wins.
  for (engine::Transform* child : GetTransform().Children()) {
    engine::SceneObject& part = child->GetSceneObject();
    if (part.CompareTag(kBeamTag)) {
      _beamParticleSystem = part.GetComponent<engine::ParticleSystem>();
      _beamLine = part.GetComponent<engine::LineRenderer>();
    } else if (part.CompareTag(kImpactTag)) {
      _impactParticleSystem = part.GetComponent<engine::ParticleSystem>();
    }
  }
}

void Laser::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  GetTransform().SetPosition(SetSpawnPos());
  Target = hit.point;
  const engine::Collider* collider = hit.collider.Get();
  IsTrigger = collider && collider->isTrigger;
  FetchParts();
}

void Laser::OnUseWeapon() {
  engine::Transform& transform = GetTransform();
  if (!_firing) {
    _firing = true;
    engine::EventLog::Write("laser_started", {{"target", Target}});
  }
  engine::ParticleSystem* beam = _beamParticleSystem.Get();
  if (beam && !beam->IsPlaying()) beam->Play(false);
  _beamAudioSource.Play();

  engine::ParticleSystem* sparks = _impactParticleSystem.Get();
  // The sparks turn with the beam; on a trigger they keep their place in the room.
  const engine::Vec3 sparksAt = sparks ? sparks->GetTransform().GetPosition() : engine::Vec3{};
  transform.LookAt(Target);
  const float length = engine::Vec3::Distance(transform.GetPosition(), Target);
  if (engine::LineRenderer* line = _beamLine.Get(); line && line->PositionCount() >= 2) {
    // The core is drawn in the beam's own space, along its forward axis.
    line->SetPosition(0, {0, 0, 0});
    line->SetPosition(1, {0, 0, length});
  }

  if (!sparks) return;
  if (IsTrigger) {
    sparks->GetTransform().SetPosition(sparksAt);
    // No new impact on a trigger: the sparks stay where they were and die out.
    if (sparks->IsEmitting()) sparks->Stop();
    return;
  }
  sparks->GetTransform().SetPosition(Target - transform.Forward() * kImpactStandOff);
  if (!sparks->IsEmitting()) {
    if (sparks->IsPlaying()) sparks->Stop();
    sparks->Play();
  }
}

void Laser::OnExitWeapon() {
  if (engine::ParticleSystem* beam = _beamParticleSystem.Get()) beam->Stop(false);
  if (engine::ParticleSystem* sparks = _impactParticleSystem.Get()) sparks->Stop();
  // The core shrinks to nothing until the next hold.
  if (engine::LineRenderer* line = _beamLine.Get(); line && line->PositionCount() >= 2)
    line->SetPosition(1, {0, 0, 0});
  _beamAudioSource.Stop();
  if (_firing) {
    _firing = false;
    engine::EventLog::Write("laser_stopped", {});
  }
  RemoveWeapon();
}

}  // namespace Brakkon
