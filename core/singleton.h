#pragma once
// Singleton<T>: a component base that keeps one live instance of the derived class T.
//
//   class ObjectPoolManager : public Singleton<ObjectPoolManager> {
//     BRAKKON_COMPONENT(ObjectPoolManager)
//     ...
//   };
//   if (ObjectPoolManager::instanceExists()) ObjectPoolManager::instance->GetPoolable(t);
//
// The first instance created wins: a later one destroys its own scene object (at the end
// of the frame) when it is created. Destroying the instance clears `instance`. A derived
// class that overrides Awake or OnDestroy must call the base's first; IsInstance() then
// tells a duplicate on its way out, which should skip its own set-up.

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace Brakkon {

template <class T>
class Singleton : public engine::Component {
 public:
  /// The live instance; reads empty when there is none (also once it has been destroyed).
  static inline engine::Ref<T> instance;
  /// True when `instance` is a live object.
  static bool instanceExists() { return static_cast<bool>(instance); }

 protected:
  Singleton() = default;

  /// Creation step: become the instance, or destroy this duplicate's object.
  void Awake() override {
    if (instanceExists() && instance.Get() != Self()) {
      GetEngine().Destroy(GetSceneObject());
      return;
    }
    instance = Self();
  }

  /// Destruction step: a destroyed instance leaves `instance` empty.
  void OnDestroy() override {
    if (instance.Get() == Self()) instance = nullptr;
  }

  /// True when this component is the live instance (false on a duplicate being removed).
  bool IsInstance() const { return instance.Get() == Self(); }

 private:
  T* Self() { return static_cast<T*>(this); }
  const T* Self() const { return static_cast<const T*>(this); }
};

}  // namespace Brakkon
