#pragma once
// Poolable: marks a template as one whose copies come from the pool service
// (ObjectPoolManager) and lets a copy go back to its pool.
//
// A copy that carries a particle system returns itself once the particles have finished:
// each frame in the late step, and at once when the system reports that it stopped. Such a
// template's particle system must play when its object is activated and must not loop.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "services/pool.h"

namespace engine {
class ParticleSystem;
class SceneObject;
}  // namespace engine

namespace Brakkon {

class Poolable : public engine::Component {
  BRAKKON_COMPONENT(Poolable)

 public:
  using PoolType = Pool<engine::Ref<Poolable>>;

  /// How many copies the template's pool makes when it is created.
  int32_t initialPoolCapacity = 10;
  /// The pool this copy was last taken from (set by ObjectPoolManager::GetPoolable); empty
  /// for a copy that did not come from a pool, and once the pool is gone.
  std::weak_ptr<PoolType> pool;
  /// The object's own particle system, if it has one; taken when the component is created.
  engine::Ref<engine::ParticleSystem> ps;

  /// Puts this object back under the pool manager (local placement kept) and returns it
  /// to its pool.
  virtual void Repool();

  /// Returns the object to its pool when it carries a Poolable taken from a pool and a
  /// pool manager exists; otherwise destroys it (at the end of the frame).
  static void TryPool(engine::SceneObject& sceneObject);
  /// An active copy of `templateObject`: from its pool when it carries a Poolable and a
  /// pool manager exists, otherwise a plain copy.
  static engine::SceneObject* TryGetPoolable(const engine::SceneObject& templateObject);

  void Awake() override;
  void LateUpdate() override;
  void OnParticleSystemStopped() override;

  /// The most copies content may ask a pool to make at once.
  static constexpr int32_t kMostInitialCopies = 1000;
  void CheckLoaded(engine::LoadContext& ctx) const {
    if (initialPoolCapacity > kMostInitialCopies)
      engine::FieldLimitError(ctx, "Poolable.initialPoolCapacity", initialPoolCapacity,
                              kMostInitialCopies, "copies");
  }

  template <class F>
  static void DeclareFields(F& f) {
    f("initialPoolCapacity", &Poolable::initialPoolCapacity);
  }

 private:
  void ReturnWhenFinished();
};

}  // namespace Brakkon
