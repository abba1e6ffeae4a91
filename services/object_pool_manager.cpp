#include "services/object_pool_manager.h"

#include <unordered_set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"

namespace Brakkon {

std::shared_ptr<ObjectPoolManager::PoolType> ObjectPoolManager::MakePool(
    Poolable& poolableTemplate) {
  auto initialize = [this](engine::Ref<Poolable>& copy) {
    if (Poolable* p = copy.Get()) Initialize(*p);
  };
  return std::make_shared<PoolType>(engine::Ref<Poolable>(&poolableTemplate), initialize,
                                    PoolType::Action{}, poolableTemplate.initialPoolCapacity);
}

void ObjectPoolManager::Start() {
  // A duplicate placed in a later scene is on its way out; it makes no pools.
  if (!IsInstance()) return;
  GetEngine().DontDestroyOnLoad(GetSceneObject());
  std::unordered_set<engine::ObjectId, IdHash> listed;
  for (const engine::Ref<Poolable>& entry : poolables) {
    Poolable* poolableTemplate = entry.Get();
    if (!poolableTemplate) continue;
    const engine::ObjectId key = poolableTemplate->Id();
    if (!listed.insert(key).second) {
      engine::Log::Error("ObjectPoolManager: '" + poolableTemplate->GetSceneObject().GetName() +
                         "' is listed twice in poolables; it is pooled once");
      continue;
    }
    // Already made by a GetPoolable that ran before this start.
    if (m_Pools.contains(key)) continue;
    m_Pools.emplace(key, MakePool(*poolableTemplate));
  }
}

Poolable* ObjectPoolManager::GetPoolable(Poolable& poolableTemplate) {
  auto it = m_Pools.find(poolableTemplate.Id());
  if (it == m_Pools.end())
    it = m_Pools.emplace(poolableTemplate.Id(), MakePool(poolableTemplate)).first;
  const std::shared_ptr<PoolType>& p = it->second;
  engine::Result<engine::Ref<Poolable>> taken = p->Get();
  if (!taken) {
    engine::Log::Error("ObjectPoolManager: '" + poolableTemplate.GetSceneObject().GetName() +
                       "': " + taken.error);
    return nullptr;
  }
  Poolable* copy = taken.value.Get();
  if (copy) copy->pool = p;
  return copy;
}

void ObjectPoolManager::ReturnPoolable(Poolable& poolable) {
  if (std::shared_ptr<Poolable::PoolType> p = poolable.pool.lock()) p->Return(&poolable);
}

void ObjectPoolManager::Initialize(engine::Component& poolable) {
  poolable.GetTransform().SetParent(&GetTransform(), /*worldPositionStays=*/false);
  // A pooled effect is made to play many times: its particle buffers are made with it, so
  // that taking it from the pool allocates nothing, however many play at once.
  std::vector<engine::ParticleSystem*> systems;
  poolable.GetSceneObject().GetComponentsInChildren(systems, true);
  for (engine::ParticleSystem* system : systems)
    system->ReserveParticles();
}

void ObjectPoolManager::DeactivateAll() {
  // A copy: deactivation callbacks may move children.
  const std::vector<engine::Transform*> children = GetTransform().Children();
  std::vector<engine::Ref<engine::SceneObject>> objects(children.size());
  for (size_t i = 0; i < children.size(); ++i)
    objects[i] = &children[i]->GetSceneObject();
  for (const auto& o : objects)
    if (engine::SceneObject* so = o.Get()) so->SetActive(false);
  // What was in use is given back too: a switched-off effect never finishes to return
  // itself, and the weapons that held bullets are gone, so copies left out would be lost to
  // their pools and every reset would make new ones (memory growing without end).
  for (const auto& [id, p] : m_Pools)
    p->ReturnAll();
}

ObjectPoolManager::PoolType* ObjectPoolManager::FindPool(const Poolable& poolableTemplate) const {
  auto it = m_Pools.find(poolableTemplate.Id());
  return it == m_Pools.end() ? nullptr : it->second.get();
}

}  // namespace Brakkon
