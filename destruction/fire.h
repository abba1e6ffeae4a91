#pragma once
// A pooled fire effect: its particles set the wooden objects they touch on fire, and the
// effect returns itself to its pool once its particles have stopped.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class ParticleSystem;
class SceneObject;
}  // namespace engine

namespace Brakkon {

class Poolable;

class Fire : public engine::Component {
  BRAKKON_COMPONENT(Fire)

 public:
  /// The burning effect attached to wood this fire's particles touch (content:
  /// {"template": "Effects/Burning"}).
  engine::Ref<engine::SceneObject> _fireEffect;
  /// The effect's own particle system and Poolable, looked up when the component is created.
  engine::Ref<engine::ParticleSystem> ps;
  engine::Ref<Poolable> pool;

  void Awake() override;
  /// Wood (and only wood) that a particle touches is ignited.
  void OnParticleCollision(engine::SceneObject& other) override;
  /// Once the particles have stopped, hands the effect back to its pool.
  void LateUpdate() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_fireEffect", &Fire::_fireEffect);
  }
};

}  // namespace Brakkon
