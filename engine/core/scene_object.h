#pragma once
// A named node of a scene: tag, physics layer, active flag, a Transform and components.
// Objects are made by the Engine (CreateObject, CreateTemplate, Instantiate) and destroyed
// through Engine::Destroy, which takes effect at the end of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class Engine;
class Scene;

class SceneObject final : public Object {
 public:
  static constexpr std::string_view TypeName() { return "SceneObject"; }
  ~SceneObject() override;

  const std::string& GetName() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& GetTag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  /// Physics layer, 0..31.
  int GetLayer() const { return _layer; }
  void SetLayer(int layer);

  bool IsActiveSelf() const { return _activeSelf; }
  bool IsActiveInHierarchy() const { return _activeInHierarchy; }
  /// Activating runs Awake (first time) and OnEnable of the components of this object and
  /// its active children; deactivating runs OnDisable and stops their routines.
  void SetActive(bool active);

  Transform& GetTransform() const { return *_transform; }
  /// The scene it lives in; nullptr for templates.
  Scene* GetScene() const { return _scene; }
  /// Templates are never active in a hierarchy; they are copied with Engine::Instantiate.
  bool IsTemplate() const { return _template; }
  Engine& GetEngine() const { return *_engine; }
  /// True once Engine::Destroy was called on it or an ancestor.
  bool IsDestroyQueued() const { return _destroyQueued; }

  // ---- Components ----

  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(TypeOf<T>()));
  }
  /// Adds a component of a registered type; nullptr for an abstract type.
  Component* AddComponent(const TypeInfo& type);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyQueued) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyQueued) out.push_back(t);
  }
  /// Depth-first search of this object and its descendants (active ones unless asked).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy && !_template) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : _transform->Children())
      if (T* t = child->GetSceneObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy && !_template) return;
    GetComponents(out);
    for (Transform* child : _transform->Children())
      child->GetSceneObject().GetComponentsInChildren(out, includeInactive);
  }
  /// This object or the nearest ancestor carrying a T.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = _transform; t; t = t->GetParent())
      if (T* c = t->GetSceneObject().GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  /// Finds a descendant by a path of child names ("Body/Head").
  SceneObject* Find(std::string_view path) const;
  /// Path of names from the root, "Room/Walls/Left".
  std::string Path() const;

 private:
  friend class Engine;
  friend class Transform;
  friend class SceneManager;
  SceneObject(Engine& engine, std::string name, Scene* scene, bool isTemplate);

  void DetachFromSceneRoots();
  void AttachToSceneRoots();
  void SetSceneRecursive(Scene* scene, bool isTemplate);
  int RootIndex() const;
  void SetRootIndex(int index);
  /// Recomputes the active-in-hierarchy flag here and below, running the callbacks.
  void RefreshActiveInHierarchy();
  void Activate();
  void Deactivate();

  Engine* _engine;
  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = false;
  bool _template = false;
  bool _destroyQueued = false;
  Scene* _scene = nullptr;
  Transform* _transform = nullptr;
  std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
T* Component::GetComponent() const {
  return _owner->GetComponent<T>();
}

template <class T>
void FieldCodec<Ref<T>>::Load(Ref<T>& f, const ContentNode& n, LoadContext& ctx) {
  Ref<T>* field = &f;
  ctx.DeferReference(n, std::string(T::TypeName()), [field](SceneObject* target) {
    if (!target) {
      *field = nullptr;
      return true;
    }
    if constexpr (std::is_same_v<T, SceneObject>) {
      *field = target;
      return true;
    } else {
      T* c = target->GetComponent<T>();
      *field = c;
      return c != nullptr;
    }
  });
}

}  // namespace engine
