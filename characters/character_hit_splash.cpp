/*
 * Shows hits by moving one particle system to the point struck and emitting from there. Colouring,
 * reserving and showing all fetch the system through Particles() and do nothing when the object
 * has none.
 */
#include "characters/character_hit_splash.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/quat.h"
#include "engine/render/particle_system.h"

namespace Brakkon {

void CharacterHitSplash::Awake() {
  _particles = GetComponent<engine::ParticleSystem>();
}

// The character may colour the splash before the splash's own Awake has run.
engine::ParticleSystem* CharacterHitSplash::Particles() {
  if (!_particles) _particles = GetComponent<engine::ParticleSystem>();
  return _particles.Get();
}

void CharacterHitSplash::SetColour(const engine::Color& colour) {
  if (engine::ParticleSystem* particles = Particles()) particles->startColor = colour;
}

void CharacterHitSplash::Prepare() {
  if (engine::ParticleSystem* particles = Particles()) particles->ReserveParticles();
}

void CharacterHitSplash::Show(const engine::Vec3& point, const engine::Vec3& towards) {
  engine::ParticleSystem* particles = Particles();
  // A count of zero or less leaves the object where it is.
  if (!particles || count <= 0) return;
  engine::Transform& t = GetTransform();
  t.SetPosition(point);
  // A shorter direction cannot be normalised reliably, so the splash then keeps its previous
  // rotation.
  if (towards.Length() > 1e-4f) t.SetRotation(engine::Quat::LookRotation(towards.Normalized()));
  particles->Emit(count);
}

}  // namespace Brakkon
