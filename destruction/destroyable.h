#pragma once
// Simple objects with hit points that vanish in a burst of particles: each hit that leaves
// some hit points plays the hit effect where it struck; the last one plays the death effect
// and takes the object away. The effect copies are not pooled: their templates must end by
// themselves (a particle system that destroys itself when done). The death effect's copy is
// made ahead, switched off under the room, in the frames after the object starts, so that
// the death allocates nothing; hit effects are copied when they play.

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/vec.h"

namespace engine {
class Collider;
class SceneObject;
}  // namespace engine

namespace Brakkon {

class Destroyable : public engine::Component {
  BRAKKON_COMPONENT(Destroyable)

 public:
  /// The physics layer of objects with a Destroyable.
  static constexpr int destroyableObjectLayer = 27;

  float hp = 50;
  /// Effect templates: one hit, and the destruction.
  engine::Ref<engine::SceneObject> particles;
  engine::Ref<engine::SceneObject> deathParticles;

  template <class F>
  static void DeclareFields(F& f) {
    f("hp", &Destroyable::hp);
    f("particles", &Destroyable::particles);
    f("deathParticles", &Destroyable::deathParticles);
  }

  /// The Destroyable a collider belongs to: on the collider's own object, else on the
  /// object of the body the collider is part of.
  static Destroyable* Of(const engine::Collider& collider);

  /// Takes `force` hit points off; at 0 or below the object is destroyed, otherwise the hit
  /// effect plays at world `position`. Ignored once the object is on its way out.
  void ApplyDamage(const engine::Vec3& position, float force);
  /// The death effect at the object's placement, and the object destroyed at the end of the
  /// frame. Once only.
  void DestroyDestroyable();

  /// The death effect's copy made ahead (switched off until the death), if made yet.
  engine::SceneObject* PreparedDeathEffect() const { return _deathEffect.Get(); }

  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine _PrepareDeathEffect();
  void PrepareDeathEffect();

  engine::Ref<engine::SceneObject> _deathEffect;
};

}  // namespace Brakkon
