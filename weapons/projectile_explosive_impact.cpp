/*
 * Takes a rocket's contact through a glass filter, then extra force on a breakable, then either
 * the explosion or the timed removal in space.
 */
#include "weapons/projectile_explosive_impact.h"

#include "destruction/breakable.h"
#include "destruction/breakable_surface.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "services/audio_controller.h"
#include "services/poolable.h"

namespace Brakkon {

void ProjectileExplosiveImpact::OnCollisionEnter(const engine::Collision& collision) {
  const int layer = collision.gameObject->GetLayer();
  // Returning here leaves the rocket's trail and flight untouched by this handler.
  if (IgnoresGlass && layer == BreakableSurface::glassLayer) return;
  // An impact at 30 m/s with a Force of 50 breaks it with 30 + 50 / 5 = 40.
  if (layer == Breakable::breakableObjectLayer) {
    // The record's force, without the player's customisation.
    if (Breakable* breakable = StruckBreakable(collision))
      breakable->Break(collision.relativeVelocity.Length() + data.Force / 5);
  }
  ImpactExplode();
}

void ProjectileExplosiveImpact::ImpactExplode() {
  ClearTrail();
  if (InSpace) {
    // Out through the space window: no explosion, only a quiet removal.
    StartTimedRemovalOnce();
    return;
  }
  // The effect goes first because it is skipped once HasExploded is set.
  ExplodeEffect();
  Explode();
}

void ProjectileExplosiveImpact::ExplodeEffect() {
  // Further contacts can come here again; this test keeps them from repeating the sound and
  // effect.
  if (!data.ExplosionParticleEffect || HasExploded) return;
  if (projectileType == ProjectileType::Rocket && data.ExplosionAudio &&
      AudioController::Controller)
    AudioController::Controller->PlaySound(data.ExplosionAudio, 2, 1, false);
  if (engine::SceneObject* effect =
          Poolable::TryGetPoolable(data.ExplosionParticleEffect->GetSceneObject()))
    effect->GetTransform().SetPosition(GetTransform().GetPosition());
}

}  // namespace Brakkon
