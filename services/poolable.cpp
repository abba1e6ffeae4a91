/*
 * Decides where a finished or unwanted object goes: back to its pool while both the pool and the
 * manager exist, otherwise to destruction. The copy's weak pool link settles that on the way back,
 * whereas on the way out the template only needs to carry a Poolable.
 */
#include "services/poolable.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/particle_system.h"
#include "services/object_pool_manager.h"

namespace Brakkon {

void Poolable::Awake() {
  ps = GetComponent<engine::ParticleSystem>();
}

void Poolable::LateUpdate() {
  // An object without a particle system has an empty ps, so this step never returns it; a caller
  // has to.
  if (engine::ParticleSystem* system = ps.Get(); system && system->IsStopped())
    ReturnWhenFinished();
}

void Poolable::OnParticleSystemStopped() {
  if (engine::ParticleSystem* system = ps.Get(); system && system->IsStopped())
    ReturnWhenFinished();
}

void Poolable::ReturnWhenFinished() {
  ObjectPoolManager* manager = ObjectPoolManager::instance.Get();
  if (manager && !pool.expired()) {
    manager->ReturnPoolable(*this);
    return;
  }
  // A finished effect that did not come from a pool ends like any other effect.
  GetEngine().Destroy(GetSceneObject());
}

void Poolable::Repool() {
  if (ObjectPoolManager* manager = ObjectPoolManager::instance.Get())
    GetTransform().SetParent(&manager->GetTransform(), /*worldPositionStays=*/false);
  // lock() keeps the pool alive during the call. If the pool is gone, the object is not destroyed
  // here, which is why TryPool checks first.
  if (std::shared_ptr<PoolType> p = pool.lock()) p->Return(this);
}

void Poolable::TryPool(engine::SceneObject& sceneObject) {
  Poolable* poolable = sceneObject.GetComponent<Poolable>();
  if (poolable && !poolable->pool.expired() && ObjectPoolManager::instanceExists()) {
    poolable->Repool();
    return;
  }
  sceneObject.GetEngine().Destroy(sceneObject);
}

engine::SceneObject* Poolable::TryGetPoolable(const engine::SceneObject& templateObject) {
  Poolable* poolable = templateObject.GetComponent<Poolable>();
  if (poolable && ObjectPoolManager::instanceExists()) {
    // A null copy is passed on as null, with no fallback to a plain copy.
    Poolable* copy = ObjectPoolManager::instance->GetPoolable(*poolable);
    return copy ? &copy->GetSceneObject() : nullptr;
  }
  return templateObject.GetEngine().Instantiate(templateObject);
}

}  // namespace Brakkon
