#pragma once
// ObjectPoolManager: the game's pool service. Keeps one pool of copies per Poolable
// template, keyed by the template itself; all copies live under the manager's object,
// which survives scene changes.
//
//   Poolable* fx = ObjectPoolManager::instance->GetPoolable(*data.explosionEffect);
//   fx->GetTransform().SetPosition(where);
//   ...
//   ObjectPoolManager::instance->ReturnPoolable(*fx);
//
// Main thread only; not to be called while the manager's own object is being destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/singleton.h"
#include "engine/core/object.h"
#include "services/auto_component_template_pool.h"
#include "services/poolable.h"

namespace Brakkon {

class ObjectPoolManager : public Singleton<ObjectPoolManager> {
  BRAKKON_COMPONENT(ObjectPoolManager)

 public:
  using PoolType = AutoComponentTemplatePool<Poolable>;

  /// Templates whose pools are made at start (scene data). Empty entries are skipped; a
  /// template listed twice is reported and pooled once.
  std::vector<engine::Ref<Poolable>> poolables;

  /// An active copy of the template from its pool (the pool is made on first use), or
  /// nullptr with the pool's error logged when no copy could be made. The
  /// copy keeps the placement it had when it was last returned (the template's at first);
  /// the caller places it.
  Poolable* GetPoolable(Poolable& poolableTemplate);
  /// Gives a copy back to the pool it was taken from; a copy without a pool is ignored.
  void ReturnPoolable(Poolable& poolable);
  /// The initialise action of every pool: puts a new copy under the manager's transform,
  /// keeping its local position, rotation and scale.
  void Initialize(engine::Component& poolable);

  /// For the room reset: deactivates every object directly under the manager, available
  /// or in use, and makes the copies that were in use available again (nothing else will
  /// return them once they are switched off).
  void DeactivateAll();
  /// The pool made for a template, or nullptr.
  PoolType* FindPool(const Poolable& poolableTemplate) const;

  void Start() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("poolables", &ObjectPoolManager::poolables);
  }

 private:
  struct IdHash {
    size_t operator()(const engine::ObjectId& id) const {
      return std::hash<uint64_t>()((static_cast<uint64_t>(id.index) << 32) | id.generation);
    }
  };
  std::shared_ptr<PoolType> MakePool(Poolable& poolableTemplate);

  /// One pool per template, keyed by the template's identity.
  std::unordered_map<engine::ObjectId, std::shared_ptr<PoolType>, IdHash> m_Pools;
};

}  // namespace Brakkon
