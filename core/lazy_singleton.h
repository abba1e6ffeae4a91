#pragma once
// LazySingleton<T>: a component base whose Instance() finds the scene's T, or makes one on
// a new object that survives scene changes.
//
//   T* t = MyService::Instance();   // nullptr once the application is quitting
//
// Instance() returns nullptr once the instance has been destroyed or the application has
// asked to quit, so that code running during shutdown does not bring it back to life.
// The look-up or creation is done under a lock, which the component's own Awake may take
// again (it is re-entrant).

#include <mutex>
#include <string>

#include "core/type_name.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace Brakkon {

template <class T>
class LazySingleton : public engine::Component {
 public:
  /// The one T: the stored one, else the first active T found in the loaded scenes, else a
  /// new one on an object named "<qualified type name> (Singleton)" that survives scene
  /// changes. nullptr while shutting down or when no engine is running.
  static T* Instance() {
    if (m_ShuttingDown) return nullptr;
    if (!engine::Engine::Exists()) return nullptr;
    engine::Engine& e = engine::Engine::Get();
    if (e.QuitRequested()) {
      m_ShuttingDown = true;
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Instance) {
      T* found = e.FindObjectOfType<T>();
      if (!found) {
        engine::SceneObject* object =
            e.CreateObject(std::string(QualifiedTypeName<T>()) + " (Singleton)");
        found = object->AddComponent<T>();
        e.DontDestroyOnLoad(*object);
      }
      m_Instance = found;
    }
    return m_Instance.Get();
  }

 protected:
  LazySingleton() = default;

  /// Destroying the instance ends its life for good: Instance() returns nullptr from then
  /// on. A derived class that overrides OnDestroy must call this first.
  void OnDestroy() override {
    if (m_Instance.Get() == static_cast<T*>(this)) m_ShuttingDown = true;
  }

 private:
  static inline bool m_ShuttingDown = false;
  static inline std::recursive_mutex m_Lock;
  static inline engine::Ref<T> m_Instance;
};

}  // namespace Brakkon
