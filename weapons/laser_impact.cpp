/*
 * Turns each spark collision into one effect on the struck object, picked by its layer, tag or
 * rigid body. The effects are placed by this component's own position, not by the spark's contact
 * point, and the damage to dummies comes from the laser found above it in the hierarchy.
 */
#include "weapons/laser_impact.h"

#include "characters/character.h"
#include "characters/character_component.h"
#include "destruction/blast.h"
#include "destruction/breakable.h"
#include "destruction/breakable_surface.h"
#include "destruction/deformable_surface.h"
#include "destruction/rigid_glass.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "weapons/laser.h"
#include "weapons/weapon_reach.h"

namespace Brakkon {

void LaserImpact::Awake() {
  _laser = GetSceneObject().GetComponentInParent<Laser>();
}

float LaserImpact::Damage() const {
  const Laser* laser = _laser.Get();
  // Without a laser to ask, a hit on a dummy still does 1 damage.
  return laser ? laser->data.Damage : 1.0f;
}

void LaserImpact::OnParticleCollision(engine::SceneObject& other) {
  if (!IsBeingRemoved(GetSceneObject())) Strike(other);
}

// Each matching rule returns even when the expected component is absent, so a breakable-layer
// object without a Breakable is not pushed as a plain body instead.
void LaserImpact::Strike(engine::SceneObject& struck) {
  const engine::Vec3 p = GetTransform().GetPosition();
  const float force = _laserForce;
  const float radius = _laserImpactRadius;
  // One metre nearer the viewer, so what is pushed goes away into the room.
  const engine::Vec3 nearer = p - engine::Vec3{0, 0, 1};

  if (struck.GetLayer() == DeformableSurface::deformableSurfaceLayer) {
    BlastVoxelWalls(p, kMeltReach, kMeltBrushSize, kMeltAmplitude);
    return;
  }
  if (struck.GetLayer() == Breakable::breakableObjectLayer) {
    // With a collider, the Breakable is looked up through it; the object's own component is tried
    // only when there is no collider.
    const engine::Collider* collider = struck.GetComponent<engine::Collider>();
    Breakable* breakable = collider ? Breakable::Of(*collider) : struck.GetComponent<Breakable>();
    if (breakable) breakable->Break(force);
    return;
  }
  if (struck.CompareTag("Glass")) {
    if (auto* surface = struck.GetComponent<BreakableSurface>())
      surface->Break(struck.GetTransform().GetPosition(), p, 0.3f, 0.1f, false);
    return;
  }
  if (struck.CompareTag(Character::RagdollComponentTag)) {
    // With the default force of 500 the limb receives 20.
    if (auto* limb = struck.GetComponent<CharacterComponent>())
      limb->LaserImpact(force / 25.0f, nearer, radius, Damage());
    return;
  }
  if (struck.GetLayer() == RigidGlass::RigidGlassLayer) {
    if (auto* glass = struck.GetComponent<RigidGlass>()) glass->GlassHit(p, 1);
    return;
  }
  if (engine::RigidBody* body = BodyOf(struck))
    body->AddExplosionForce(force, nearer, radius, 0.0f, engine::ForceMode::Force);
}

}  // namespace Brakkon
