#pragma once
// The base of all game and engine components. A component lives on one scene object and
// is driven by the runtime through the life-cycle hooks below:
//   Awake      when created on an active object, or when its object first becomes active
//   OnEnable   when it becomes enabled and its object active
//   Start      once, before its first Update (or FixedUpdate)
//   Update / FixedUpdate / LateUpdate   each frame / each physics step / after Update
//   OnDisable  when disabled or its object deactivated (also before destruction)
//   OnDestroy  when destroyed (only if it was ever awake)
// Only components that override Update, FixedUpdate or LateUpdate are visited each frame.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"

namespace engine {

class SceneObject;
class Transform;
class Engine;
class Collider;
struct Collision;

class Component : public Object {
 public:
  ~Component() override;

  virtual const TypeInfo& GetType() const = 0;

  SceneObject& GetSceneObject() const { return *_owner; }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  /// The user's switch. A disabled component gets no per-frame calls.
  bool IsEnabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  /// Enabled, and its object active in the hierarchy.
  bool IsActiveAndEnabled() const { return _live; }
  /// True once Engine::Destroy was called on it or its object.
  bool IsDestroyQueued() const { return _destroyQueued; }

  template <class T>
  T* GetComponent() const;
  const std::string& GetTag() const;
  bool CompareTag(std::string_view tag) const;

  // ---- Routines ----

  /// Starts a routine owned by this component; its first step runs at once. Refused
  /// (empty handle, a log line) while the component is not active and enabled.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // ---- Life cycle (called by the runtime) ----

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // ---- Physics and effects callbacks (called by the runtime's systems) ----

  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnJointBreak(float /*breakForce*/) {}
  virtual void OnParticleCollision(SceneObject& /*other*/) {}
  virtual void OnParticleSystemStopped() {}

 protected:
  Component() = default;

 private:
  friend class SceneObject;
  friend class Engine;
  template <class T>
  friend const TypeInfo& TypeOf();

  SceneObject* _owner = nullptr;
  uint32_t _hooks = 0;
  bool _enabled = true;
  bool _awake = false;
  bool _live = false;  // OnEnable has run and OnDisable has not
  bool _started = false;
  bool _startQueued = false;
  bool _destroyQueued = false;
  // Positions in the runtime's per-frame lists, -1 when absent.
  int32_t _updateSlot = -1, _fixedSlot = -1, _lateSlot = -1;
};

/// Builds (once) the run-time description of component type T.
template <class T>
const TypeInfo& TypeOf() {
  static_assert(std::is_base_of_v<Component, T>, "TypeOf<T> needs a component type");
  static_assert(std::is_same_v<typename T::ThisComponentType, T>,
                "put BRAKKON_COMPONENT(Type) in the class body");
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = std::string(T::TypeName());
    if constexpr (!std::is_abstract_v<T>) {
      t.create = []() -> Component* { return new T(); };
    }
    t.self = [](Component* c) -> void* { return static_cast<T*>(c); };
    t.selfConst = [](const Component* c) -> const void* { return static_cast<const T*>(c); };
    t.fields = &FieldsOf<T>();
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
      t.hooks |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
      t.hooks |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
      t.hooks |= kHookLateUpdate;
    using CollisionHook = void (Component::*)(const Collision&);
    using TriggerHook = void (Component::*)(Collider&);
    constexpr bool collisionStay = !std::is_same_v<decltype(&T::OnCollisionStay), CollisionHook>;
    constexpr bool triggerStay = !std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook>;
    if constexpr (collisionStay) t.hooks |= kHookCollisionStay;
    if constexpr (triggerStay) t.hooks |= kHookTriggerStay;
    if constexpr (collisionStay || !std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHook> ||
                  !std::is_same_v<decltype(&T::OnCollisionExit), CollisionHook>)
      t.hooks |= kHookCollision;
    if constexpr (triggerStay || !std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>)
      t.hooks |= kHookTrigger;
    if constexpr (!std::is_same_v<decltype(&T::OnJointBreak), void (Component::*)(float)>)
      t.hooks |= kHookJointBreak;
    if constexpr (!std::is_same_v<decltype(&T::OnParticleCollision),
                                  void (Component::*)(SceneObject&)>)
      t.hooks |= kHookParticleCollision;
    // A component that limits what content may ask of it declares
    //   void CheckLoaded(LoadContext& ctx) const;
    // and reports each value above its limit with FieldLimitError.
    if constexpr (requires(const T& c, LoadContext& ctx) { c.CheckLoaded(ctx); })
      t.checkLoaded = [](const Component* c, LoadContext& ctx) {
        static_cast<const T*>(c)->CheckLoaded(ctx);
      };
    return t;
  }();
  return info;
}

}  // namespace engine

// Every file that declares a component also sees SceneObject, which completes the
// templates above (GetComponent, reference fields).
#include "engine/core/transform.h"  // IWYU pragma: export
