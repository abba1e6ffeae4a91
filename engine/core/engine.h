#pragma once
// The runtime: owns scene objects, templates, scenes, the clock, input, routines and the
// pluggable systems (physics, drawing, audio), and runs one frame at a time:
//
//   input -> pending Start -> physics steps (each: FixedUpdate, systems' physics step with
//   its collision and trigger callbacks, routines waiting for the physics step) ->
//   pending Start -> Update -> routines (next frame, seconds) -> LateUpdate ->
//   systems' late step -> drawing -> end-of-frame routines -> pending destructions ->
//   pending scene load.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace engine {

class StagedCopy;
namespace detail {
class ObjectMap;
struct ComponentPair;
}  // namespace detail

/// A part of the runtime that joins the frame loop (physics world, renderer, audio...).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// At the very start of the frame, before input is read: the place to queue input
  /// events (a script, a replay) that this frame should see.
  virtual void OnBeforeInput() {}
  /// After input, before anything else in the frame.
  virtual void OnBeginFrame() {}
  /// One fixed step of `dt` game seconds, after the components' FixedUpdate.
  virtual void OnPhysicsStep(float /*dt*/) {}
  /// After LateUpdate.
  virtual void OnLateFrame() {}
  /// Drawing.
  virtual void OnDraw() {}
  /// After end-of-frame routines, before pending destructions.
  virtual void OnEndFrame() {}
};

struct InstantiateOptions {
  SceneObject* parent = nullptr;
  /// With a parent: keep the template's values as world values (true) or local (false).
  bool worldPositionStays = false;
  /// Keep the template's name instead of appending " (Copy)".
  bool keepName = false;
  /// Give the copy this world position and rotation.
  const Vec3* position = nullptr;
  const Quat* rotation = nullptr;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine currently running (the most recently made one that is still alive).
  static Engine& Get();
  static bool Exists();

  Clock& GetClock() { return _clock; }
  Input& GetInput() { return _input; }
  SceneManager& GetScenes() { return *_scenes; }
  RoutineScheduler& GetRoutines() { return _routines; }

  // ---- Objects ----

  /// A new active object in the active scene, or under `parent`.
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  /// A new template root: kept outside every scene, never active, copied by Instantiate.
  SceneObject* CreateTemplate(std::string name);
  /// Deep-copies an object tree (a template or a live object) into the active scene or
  /// under options.parent. References inside the copied tree are re-pointed to the copy.
  SceneObject* Instantiate(const SceneObject& original, const InstantiateOptions& options = {});
  SceneObject* Instantiate(const SceneObject& original, SceneObject* parent, bool keepName = false);
  /// Copies one component's tree (its object and children) and returns the copy's matching
  /// component.
  template <class T>
  T* Instantiate(const T& original, const InstantiateOptions& options = {}) {
    SceneObject* copy = Instantiate(original.GetSceneObject(), options);
    return copy ? copy->template GetComponent<T>() : nullptr;
  }

  /// Destroys an object (with its children) or a component at the end of this frame, or
  /// after `delaySeconds` of game time. Safe to call twice or on something already gone.
  void Destroy(Object* target, float delaySeconds = 0);
  void Destroy(SceneObject& target, float delaySeconds = 0) { Destroy(&target, delaySeconds); }
  /// Destroys at once. Not for use while the object's own callbacks run.
  void DestroyImmediate(Object* target);
  /// Destroys a large tree (a room being replaced) at the end of this frame as Destroy
  /// does: OnDisable and OnDestroy run, handles to its objects read as empty and it leaves
  /// its scene. Only freeing its memory is spread over the frames after, at the end of each
  /// (at least kTeardownLeastUnits units a frame, or an eighth of what is left when that is
  /// more; a unit is one object or one component: counted work, never time, so that runs
  /// replay exactly). Loading a scene, or the engine's end, frees whatever is left at once.
  void DestroyInSlices(SceneObject& root);
  static constexpr size_t kTeardownLeastUnits = 256;
  static constexpr size_t kTeardownShare = 8;
  /// Units of destroyed trees whose memory is still to be freed (for tests).
  size_t TeardownUnitsLeft() const { return _teardownUnits; }
  /// Keeps a root object (and its children) across scene loads.
  void DontDestroyOnLoad(SceneObject& object);

  /// Components of type T in the loaded scenes (not templates), in hierarchy order.
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    FindObjectsOfType(out, includeInactive, nullptr);
  }
  /// The same, leaving out the tree of the root `except` (a scene copy being torn down).
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive,
                         const SceneObject* except) const {
    ForEachSceneRoot([&](SceneObject& root) {
      if (&root != except) root.GetComponentsInChildren(out, includeInactive);
    });
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    ForEachSceneRoot([&](SceneObject& root) {
      if (!found) found = root.GetComponentInChildren<T>(includeInactive);
    });
    return found;
  }
  /// Root scene object with this name in the loaded scenes, or nullptr.
  SceneObject* FindObject(std::string_view name) const;

  // ---- Systems ----

  template <class T>
  T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    _systems.push_back(std::move(system));
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& s : _systems)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // ---- Running ----

  /// Runs one frame that took `realSeconds` of real time.
  void Frame(double realSeconds);
  void RequestQuit() { _quitRequested = true; }
  bool QuitRequested() const { return _quitRequested; }

  /// Objects alive in scenes and templates (for tests).
  size_t ObjectCount() const;

  // ---- Change counters (for systems that cache what they read from components) ----

  /// Goes up whenever any component becomes active and enabled or stops being so.
  uint64_t LiveComponentChanges() const { return _liveComponentChanges; }
  /// Goes up whenever any object's layer is set.
  uint64_t LayerChanges() const { return _layerChanges; }

 private:
  friend class SceneObject;
  friend class Component;
  friend class SceneManager;
  friend class StagedCopy;

  template <class F>
  void ForEachSceneRoot(F&& visit) const;
  template <class F>
  void ForEachSystem(F&& call);

  // Copying trees (Instantiate, StagedCopy).
  /// The copy of one object with its empty components, under `parentCopy` (nullptr: a root
  /// left unattached); records both in `map` and each component in `pairs`.
  SceneObject* CopyShell(const SceneObject& src, SceneObject* parentCopy, Scene* scene,
                         bool isTemplate, detail::ObjectMap& map,
                         std::vector<detail::ComponentPair>& pairs);
  static void CopyFields(const detail::ComponentPair& pair, const detail::ObjectMap& map);
  /// A staged copy's root becomes a root of the active scene and is activated.
  void PlaceStaged(SceneObject& root);
  /// Awake of a component of a staged copy (nothing for one awake or being destroyed).
  void WakeStaged(Component& c);

  // Life-cycle plumbing used by SceneObject and Component.
  void ComponentAwake(Component& c);
  void ComponentEnable(Component& c);
  void ComponentDisable(Component& c);
  void RunPendingStarts();
  void DestroyNow(Object* target);
  void DestroyObjectNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void DeleteTree(SceneObject* object);
  /// Hands a destroyed, detached tree to the sliced teardown: its ids released now.
  void ReleaseTree(SceneObject& root);
  /// Frees one frame's share of the sliced teardown, or all of it.
  void StepTeardown(size_t units);
  void FinishTeardown() { StepTeardown(static_cast<size_t>(-1)); }
  void FlushDestroyed();
  void DestroyScene(Scene& scene);

  struct PendingDestroy {
    ObjectId id;
    double due;
  };
  struct ComponentList {
    std::vector<Component*> items;
    bool dirty = false;
  };
  void ListAdd(ComponentList& list, Component* c, int32_t& slot);
  void ListRemove(ComponentList& list, int32_t& slot);
  void ListCompact(ComponentList& list, int32_t Component::*slot);
  template <class F>
  void ListRun(ComponentList& list, int32_t Component::*slot, F&& call);

  Clock _clock;
  Input _input;
  RoutineScheduler _routines;
  std::unique_ptr<SceneManager> _scenes;
  std::vector<SceneObject*> _templates;
  std::vector<std::unique_ptr<EngineSystem>> _systems;
  ComponentList _update, _fixed, _late;
  std::vector<ObjectId> _pendingStart;
  std::vector<PendingDestroy> _pendingDestroy;
  std::vector<PendingDestroy> _destroyScratch;
  // DestroyObjectNow's lists, one per depth of destructions inside destructions (a callback
  // may destroy another tree while one is being destroyed), kept for reuse; a deque keeps
  // the outer lists in place while a deeper one is added.
  std::deque<std::vector<SceneObject*>> _destroyTreeScratch;
  size_t _destroyTreeDepth = 0;
  // Sliced teardown: roots asked for (DestroyInSlices) until their destruction, and the
  // objects whose memory is still to be freed (a parent stays until its children are gone).
  std::vector<ObjectId> _slicedRoots;
  std::vector<SceneObject*> _teardown;
  size_t _teardownUnits = 0;
  bool _quitRequested = false;
  uint64_t _liveComponentChanges = 0;
  uint64_t _layerChanges = 0;
  Engine* _previous = nullptr;
};

template <class F>
void Engine::ForEachSceneRoot(F&& visit) const {
  // Copy-free walk: roots are not added or removed while a search runs.
  for (Scene* s : {&_scenes->GetActiveScene(), &_scenes->GetPersistentScene()})
    for (SceneObject* root : s->RootObjects())
      visit(*root);
}

}  // namespace engine
