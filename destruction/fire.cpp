#include "destruction/fire.h"

#include "destruction/object_properties.h"
#include "engine/core/scene_object.h"
#include "engine/render/particle_system.h"
#include "services/object_pool_manager.h"
#include "services/poolable.h"

namespace Brakkon {

void Fire::Awake() {
  ps = GetComponent<engine::ParticleSystem>();
  pool = GetComponent<Poolable>();
}

void Fire::OnParticleCollision(engine::SceneObject& other) {
  ObjectProperties* properties = other.GetComponent<ObjectProperties>();
  if (properties && properties->_objectMaterial == ObjectProperties::ObjectMaterialProperty::WOOD)
    properties->Ignite(_fireEffect.Get());
}

void Fire::LateUpdate() {
  engine::ParticleSystem* system = ps.Get();
  if (!system || !system->IsStopped()) return;
  Poolable* poolable = pool.Get();
  if (poolable && !poolable->pool.expired() && ObjectPoolManager::instanceExists()) {
    ObjectPoolManager::instance->ReturnPoolable(*poolable);
    return;
  }
  // Not taken from a pool (a plain copy, or the pool service is gone): it ends like any
  // other finished effect.
  GetEngine().Destroy(GetSceneObject());
}

}  // namespace Brakkon
