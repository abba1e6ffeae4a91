#pragma once
// Whether a component is a T, decided once per component type. Switching a room on walks
// every body's and collider's object tree (the body a collider belongs to, the colliders
// a body takes in), and a dynamic_cast of each component that is not a T walks its class
// hierarchy: thousands of failed casts in one frame. Main thread only.

#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_info.h"

namespace engine::physics {

template <class T>
class ComponentKind {
 public:
  /// `c` as a T, or nullptr.
  static T* As(Component& c) {
    const TypeInfo* type = &c.GetType();
    if (type == &TypeOf<T>()) return static_cast<T*>(&c);
    auto& known = Known();
    auto it = known.find(type);
    if (it == known.end()) it = known.emplace(type, dynamic_cast<T*>(&c) != nullptr).first;
    return it->second ? static_cast<T*>(&c) : nullptr;
  }
  /// What SceneObject::GetComponent<T> finds: the first T not queued for destruction.
  static T* On(const SceneObject& object) {
    for (const auto& c : object.Components())
      if (T* t = As(*c); t && !c->IsDestroyQueued()) return t;
    return nullptr;
  }
  /// What SceneObject::GetComponentsInChildren<T> finds, in its order.
  static void InTree(const SceneObject& object, std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !object.IsActiveInHierarchy() && !object.IsTemplate()) return;
    for (const auto& c : object.Components())
      if (T* t = As(*c); t && !c->IsDestroyQueued()) out.push_back(t);
    for (const Transform* child : object.GetTransform().Children())
      InTree(child->GetSceneObject(), out, includeInactive);
  }

 private:
  static std::unordered_map<const TypeInfo*, bool>& Known() {
    static std::unordered_map<const TypeInfo*, bool> known;
    return known;
  }
};

}  // namespace engine::physics
