/*
 * Creates, copies, wakes, updates and destroys scene objects, and drives each frame. Enabling a
 * component adds it to the per-frame lists its hooks call for and queues its Start; disabling
 * empties its slots, and the holes are closed after a pass. Destroy queues an id, and
 * FlushDestroyed carries out what is due after drawing. Starts and destructions are queued by id
 * because a callback may free the target first. Frame runs input, starts, physics steps, Update,
 * LateUpdate, drawing, destruction and last a scene load.
 */
#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/frame_timing.h"
#include "engine/core/log.h"
#include "engine/core/tree_copy.h"

namespace engine {
namespace {

Engine* gCurrent = nullptr;

}  // namespace

Engine::Engine() : _scenes(std::make_unique<SceneManager>(*this)) {
  // The newest engine becomes current and remembers the one before it, which its destructor puts
  // back.
  _previous = gCurrent;
  gCurrent = this;
  _update.items.reserve(256);
  _fixed.items.reserve(256);
  _late.items.reserve(256);
  _pendingStart.reserve(256);
  _pendingDestroy.reserve(128);
  _destroyScratch.reserve(128);
  _destroyTreeScratch.resize(4);
  for (std::vector<SceneObject*>& list : _destroyTreeScratch)
    list.reserve(128);
}

Engine::~Engine() {
  // Tear down scenes first (their components may still talk to systems), then templates,
  // then the systems themselves.
  DestroyScene(_scenes->GetActiveScene());
  DestroyScene(_scenes->GetPersistentScene());
  // An OnDestroy handler may have asked for a sliced destruction during the loops above, so
  // whatever is left is freed here.
  FinishTeardown();
  while (!_templates.empty()) {
    SceneObject* t = _templates.back();
    _templates.pop_back();
    // Templates are freed directly, without OnDisable or OnDestroy.
    DeleteTree(t);
  }
  _systems.clear();
  _scenes.reset();
  if (gCurrent == this) gCurrent = _previous;
}

Engine& Engine::Get() {
  BRAKKON_ASSERT(gCurrent != nullptr, "no engine is running");
  return *gCurrent;
}

bool Engine::Exists() {
  return gCurrent != nullptr;
}

// ---- Objects ----

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
  // A child takes both scene and template state from its parent, so anything built under a
  // template stays part of it.
  Scene* scene = parent ? parent->GetScene() : &_scenes->GetActiveScene();
  const bool isTemplate = parent ? parent->IsTemplate() : false;
  auto* object = new SceneObject(*this, std::move(name), scene, isTemplate);
  if (parent) {
    object->_transform->_parent = parent->_transform;
    parent->_transform->_children.push_back(object->_transform);
  } else {
    object->AttachToSceneRoots();
  }
  // This comes after linking, since the active state depends on the parents.
  object->RefreshActiveInHierarchy();
  return object;
}

SceneObject* Engine::CreateTemplate(std::string name) {
  // A template has no scene, joins no root list and is not activated here, so creating one runs no
  // life-cycle hooks. The _templates list keeps it until the engine ends.
  auto* object = new SceneObject(*this, std::move(name), nullptr, true);
  _templates.push_back(object);
  return object;
}

SceneObject* Engine::Instantiate(const SceneObject& original, SceneObject* parent, bool keepName) {
  InstantiateOptions options;
  options.parent = parent;
  options.keepName = keepName;
  return Instantiate(original, options);
}

// Copies one object with bare components and records each old-to-new pair in the map. Field values
// wait until the whole tree exists, so a reference to an object copied later can still be
// re-pointed.
SceneObject* Engine::CopyShell(const SceneObject& src, SceneObject* parentCopy, Scene* scene,
                               bool isTemplate, detail::ObjectMap& map,
                               std::vector<detail::ComponentPair>& pairs) {
  auto* obj = new SceneObject(*this, src.GetName(), scene, isTemplate);
  // The flag is only stored here; activation waits until the finished copy is placed.
  obj->_activeSelf = src._activeSelf;
  obj->_tag = src._tag;
  obj->_layer = src._layer;
  Transform& t = *obj->_transform;
  const Transform& st = *src._transform;
  t._localPosition = st._localPosition;
  t._localRotation = st._localRotation;
  t._localScale = st._localScale;
  map.map[const_cast<SceneObject*>(&src)] = obj;
  map.map[const_cast<Transform*>(&st)] = &t;
  for (const auto& c : src._components) {
    // The new object already has its own Transform, filled in above, so a second one must not be
    // created.
    if (c.get() == src._transform) continue;
    const TypeInfo& type = c->GetType();
    if (!type.create) continue;
    std::unique_ptr<Component> nc(type.create());
    nc->_owner = obj;
    nc->_hooks = type.hooks;
    nc->_enabled = c->_enabled;
    // The map takes references to single components as well as to objects.
    map.map[c.get()] = nc.get();
    pairs.push_back({c.get(), nc.get()});
    obj->_components.push_back(std::move(nc));
  }
  if (parentCopy) {
    t._parent = parentCopy->_transform;
    parentCopy->_transform->_children.push_back(&t);
  }
  return obj;
}

void Engine::CopyFields(const detail::ComponentPair& pair, const detail::ObjectMap& map) {
  const TypeInfo& type = pair.source->GetType();
  // The copy was created from the source's own TypeInfo, so one type's conversions and field table
  // fit both.
  type.fields->CopyObject(type.self(pair.copy), type.selfConst(pair.source), map);
}

SceneObject* Engine::Instantiate(const SceneObject& original, const InstantiateOptions& options) {
  detail::ObjectMap map;
  std::vector<detail::ComponentPair> pairs;
  Scene* scene = options.parent ? options.parent->GetScene() : &_scenes->GetActiveScene();
  const bool isTemplate = options.parent ? options.parent->IsTemplate() : false;

  // 1. Objects and empty components, depth first.
  std::vector<std::pair<const SceneObject*, SceneObject*>> stack;
  // The root stays unattached until its fields are filled, so no hook sees a half-copied tree.
  SceneObject* root = CopyShell(original, nullptr, scene, isTemplate, map, pairs);
  // Only the root is renamed; children keep their names.
  if (!options.keepName) root->_name += " (Copy)";
  stack.emplace_back(&original, root);
  while (!stack.empty()) {
    auto [src, dst] = stack.back();
    stack.pop_back();
    // Push in reverse so children are copied in order (order matters only for determinism).
    const auto& children = src->_transform->_children;
    for (size_t i = 0; i < children.size(); ++i) {
      SceneObject* childCopy =
          CopyShell(children[i]->GetSceneObject(), dst, scene, isTemplate, map, pairs);
      stack.emplace_back(&children[i]->GetSceneObject(), childCopy);
    }
  }

  // 2. Field values, with references into the copied tree re-pointed to the copy.
  for (const detail::ComponentPair& pair : pairs)
    CopyFields(pair, map);

  // 3. Place the copy, then wake it up.
  Transform& rt = *root->_transform;
  if (options.parent) {
    rt._parent = options.parent->_transform;
    options.parent->_transform->_children.push_back(&rt);
    // The original's local placement is taken as a world placement. With local position (1, 2, 3)
    // and a parent at (10, 0, 0), the copy ends at world (1, 2, 3) instead of (11, 2, 3).
    if (options.worldPositionStays) {
      const Vec3 p = rt._localPosition;
      const Quat r = rt._localRotation;
      rt._localPosition = {};
      rt._localRotation = {};
      rt.SetPositionAndRotation(p, r);
    }
  } else {
    root->AttachToSceneRoots();
  }
  if (options.position || options.rotation) {
    // When only one of the two is given, the other keeps its present world value.
    rt.SetPositionAndRotation(options.position ? *options.position : rt.GetPosition(),
                              options.rotation ? *options.rotation : rt.GetRotation());
  }
  // The local values were written straight into the fields, so the transform is marked dirty by
  // hand.
  rt._dirty = false;
  rt.MarkDirty();
  root->RefreshActiveInHierarchy();
  return root;
}

void Engine::PlaceStaged(SceneObject& root) {
  Scene* scene = &_scenes->GetActiveScene();
  // The scene must be set before the object joins the roots, because AttachToSceneRoots is given
  // no scene of its own.
  root.SetSceneRecursive(scene, false);
  root.AttachToSceneRoots();
  Transform& rt = *root._transform;
  rt._dirty = false;
  rt.MarkDirty();
  root.RefreshActiveInHierarchy();
}

void Engine::WakeStaged(Component& c) {
  if (c._awake || c._destroyQueued) return;
  // The awake flag set here keeps a later activation from running Awake a second time.
  ComponentAwake(c);
}

void Engine::Destroy(Object* target, float delaySeconds) {
  if (!target) return;
  if (auto* so = dynamic_cast<SceneObject*>(target)) {
    // Repeated immediate requests are dropped. A delayed request leaves the flag unset, so the
    // target works normally until it is due, and an immediate request can still overtake it.
    if (so->_destroyQueued && delaySeconds <= 0) return;
    if (delaySeconds <= 0) so->_destroyQueued = true;
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    if (c == c->_owner->_transform) {
      Log::Error("Destroy: a Transform cannot be destroyed; destroy its object instead");
      return;
    }
    if (c->_destroyQueued && delaySeconds <= 0) return;
    if (delaySeconds <= 0) c->_destroyQueued = true;
  }
  // The due time is in game time: a 2 second delay asked for at 10 falls due at 12, and a time
  // scale of 0 holds it back. Negative delays count as 0.
  _pendingDestroy.push_back({target->Id(), _clock._gameTime + std::max(0.0f, delaySeconds)});
}

void Engine::DestroyImmediate(Object* target) {
  // The hooks run before this returns, and the caller must not use the pointer afterwards.
  if (target) DestroyNow(target);
}

void Engine::DestroyInSlices(SceneObject& root) {
  // A root already queued for destruction keeps the way it was first requested. The id noted here
  // is what DestroyObjectNow looks for when it chooses between freeing at once and in slices.
  if (!root._destroyQueued) _slicedRoots.push_back(root.Id());
  Destroy(root);
}

void Engine::DontDestroyOnLoad(SceneObject& object) {
  if (object._template) return;
  if (object._transform->GetParent()) {
    Log::Warning("DontDestroyOnLoad only works for root objects: '" + object.GetName() + "'");
    return;
  }
  if (object._scene == &_scenes->GetPersistentScene()) return;
  // Detaching must come before the scene changes, since it has to leave the root list of the old
  // scene.
  object.DetachFromSceneRoots();
  object.SetSceneRecursive(&_scenes->GetPersistentScene(), false);
  object.AttachToSceneRoots();
}

SceneObject* Engine::FindObject(std::string_view name) const {
  SceneObject* found = nullptr;
  ForEachSceneRoot([&](SceneObject& root) {
    // Only roots are compared, not their children. The walk is not cut short, so the check on
    // found keeps the first match when names repeat.
    if (!found && root.GetName() == name) found = &root;
  });
  return found;
}

size_t Engine::ObjectCount() const {
  size_t n = 0;
  std::vector<const Transform*> stack;
  auto count = [&](SceneObject& root) {
    stack.push_back(root._transform);
    while (!stack.empty()) {
      const Transform* t = stack.back();
      stack.pop_back();
      ++n;
      for (const Transform* c : t->Children())
        stack.push_back(c);
    }
  };
  ForEachSceneRoot(count);
  // Templates count too, with their children. Trees waiting to be freed in slices do not, as they
  // have already left their roots or parent.
  for (SceneObject* t : _templates)
    count(*t);
  return n;
}

// ---- Life cycle ----

void Engine::ComponentAwake(Component& c) {
  if (c._awake) return;
  // Set before the call, so an Awake that leads back here does not run twice.
  c._awake = true;
  c.Awake();
}

void Engine::ComponentEnable(Component& c) {
  if (c._live) return;
  // The flag and the lists are updated before OnEnable, so a component that disables itself in
  // that hook is taken out again by ComponentDisable.
  c._live = true;
  ++_liveComponentChanges;
  if (c._hooks & kHookUpdate) ListAdd(_update, &c, c._updateSlot);
  if (c._hooks & kHookFixedUpdate) ListAdd(_fixed, &c, c._fixedSlot);
  if (c._hooks & kHookLateUpdate) ListAdd(_late, &c, c._lateSlot);
  // Switching off and on again before the first Start must not queue it twice.
  if (!c._started && !c._startQueued) {
    c._startQueued = true;
    _pendingStart.push_back(c.Id());
  }
  c.OnEnable();
}

void Engine::ComponentDisable(Component& c) {
  if (!c._live) return;
  c._live = false;
  ++_liveComponentChanges;
  ListRemove(_update, c._updateSlot);
  ListRemove(_fixed, c._fixedSlot);
  ListRemove(_late, c._lateSlot);
  // Routines stop before OnDisable runs, and with _live already false that hook cannot start new
  // ones through StartRoutine.
  _routines.StopAll(&c);
  c.OnDisable();
}

void Engine::RunPendingStarts() {
  // Start may enable further components; loop until none are waiting.
  for (size_t i = 0; i < _pendingStart.size(); ++i) {
    // An id whose component was destroyed while waiting resolves to null and is skipped.
    auto* c = static_cast<Component*>(Object::Resolve(_pendingStart[i]));
    if (!c) continue;
    // Cleared even if Start does not run now: a component disabled while waiting leaves the queue,
    // and its next enable queues it again.
    c->_startQueued = false;
    if (c->_started || !c->_live) continue;
    // Set before Start, so switching off and on inside it does not queue another.
    c->_started = true;
    c->Start();
  }
  _pendingStart.clear();
}

void Engine::ListAdd(ComponentList& list, Component* c, int32_t& slot) {
  if (slot >= 0) {
    BRAKKON_ASSERT(
        static_cast<size_t>(slot) < list.items.size() && list.items[static_cast<size_t>(slot)] == c,
        "a component's list slot does not hold it");
    return;
  }
  slot = static_cast<int32_t>(list.items.size());
  list.items.push_back(c);
}

void Engine::ListRemove(ComponentList& list, int32_t& slot) {
  if (slot < 0) return;
  BRAKKON_ASSERT(static_cast<size_t>(slot) < list.items.size() &&
                     list.items[static_cast<size_t>(slot)] != nullptr,
                 "a component is removed from a list slot it does not hold");
  // The slot is emptied instead of erased, because a ListRun may be walking this list and the
  // other components' recorded slots must stay valid.
  list.items[static_cast<size_t>(slot)] = nullptr;
  slot = -1;
  list.dirty = true;
}

// Closes the holes while keeping the order, and records each new position. From A, empty, C, the
// component C moves from slot 2 to slot 1 and the list shrinks to two.
void Engine::ListCompact(ComponentList& list, int32_t Component::*slot) {
  if (!list.dirty) return;
  size_t w = 0;
  for (size_t r = 0; r < list.items.size(); ++r) {
    Component* c = list.items[r];
    if (!c) continue;
    c->*slot = static_cast<int32_t>(w);
    list.items[w++] = c;
  }
  list.items.resize(w);
  list.dirty = false;
}

template <class F>
void Engine::ListRun(ComponentList& list, int32_t Component::*slot, F&& call) {
  // Components enabled while the list runs are appended and wait for the next pass.
  const size_t count = list.items.size();
  for (size_t i = 0; i < count; ++i) {
    // Read by index each time, since a call may enable a component and the append may move the
    // list's storage.
    Component* c = list.items[i];
    BRAKKON_ASSERT(!c || c->*slot == static_cast<int32_t>(i),
                   "a component in a frame list has another slot recorded");
    // Components still waiting for Start are passed over, which keeps Start ahead of their first
    // per-frame call.
    if (c && c->_started) call(*c);
  }
  ListCompact(list, slot);
}

// ---- Destruction ----

void Engine::DestroyNow(Object* target) {
  if (auto* so = dynamic_cast<SceneObject*>(target))
    DestroyObjectNow(*so);
  else if (auto* c = dynamic_cast<Component*>(target))
    DestroyComponentNow(*c);
}

void Engine::DestroyObjectNow(SceneObject& object) {
  ObjectId id = object.Id();
  object._destroyQueued = true;
  // OnDisable for everything still live, then OnDestroy for everything ever awake.
  if (object._activeInHierarchy) {
    // With its own switch off, the object counts as inactive while the OnDisable callbacks run.
    object._activeSelf = false;
    object.Deactivate();
  }
  if (!Object::Resolve(id)) return;  // a callback destroyed it already
  // The list of the tree's objects reuses the storage of the last destruction at this depth
  // (a callback may destroy another tree now, with a list of its own), so destroying an
  // effect, or a set of copies that goes with the last piece of what it served, allocates
  // nothing.
  struct DepthList {
    Engine& engine;
    explicit DepthList(Engine& e) : engine(e) {
      if (engine._destroyTreeScratch.size() <= engine._destroyTreeDepth)
        engine._destroyTreeScratch.emplace_back();
      ++engine._destroyTreeDepth;
    }
    ~DepthList() { --engine._destroyTreeDepth; }
    std::vector<SceneObject*>& List() {
      return engine._destroyTreeScratch[engine._destroyTreeDepth - 1];
    }
  } depth(*this);
  std::vector<SceneObject*>& tree = depth.List();
  tree.clear();
  tree.push_back(&object);
  // The list grows as it is walked, so each parent stands before its children and its OnDestroy
  // hooks run first.
  for (size_t i = 0; i < tree.size(); ++i)
    for (Transform* child : tree[i]->_transform->Children())
      tree.push_back(&child->GetSceneObject());
  for (SceneObject* o : tree) {
    o->_destroyQueued = true;
    // The size is read again on each round, as OnDestroy may add a component.
    for (size_t i = 0; i < o->_components.size(); ++i) {
      Component* c = o->_components[i].get();
      _routines.StopAll(c);
      if (c->_awake && !c->_destroyQueued) {
        c->_destroyQueued = true;
        c->OnDestroy();
      }
      c->_destroyQueued = true;
    }
  }
  if (!Object::Resolve(id)) return;
  if (Transform* parent = object._transform->GetParent())
    parent->RemoveChild(object._transform);
  else
    object.DetachFromSceneRoots();
  object._transform->_parent = nullptr;
  const auto sliced = std::find(_slicedRoots.begin(), _slicedRoots.end(), id);
  // All hooks have run by now on either path; slicing only spreads out the freeing of memory.
  if (sliced == _slicedRoots.end()) {
    DeleteTree(&object);
    return;
  }
  _slicedRoots.erase(sliced);
  ReleaseTree(object);
}

void Engine::DestroyComponentNow(Component& c) {
  SceneObject* owner = c._owner;
  if (&c == owner->_transform) return;
  // Kept because the hooks below may destroy this component, after which c can no longer be read.
  const ObjectId id = c.Id();
  if (c._live) ComponentDisable(c);
  _routines.StopAll(&c);
  if (c._awake) {
    // Cleared before the hook, so destroying the component again from its own OnDestroy does not
    // repeat the call.
    c._awake = false;
    c._destroyQueued = true;
    c.OnDestroy();
  }
  if (!Object::Resolve(id)) return;
  auto& list = owner->_components;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  // The owner's list holds the component, so erasing the entry frees it.
  if (it != list.end()) list.erase(it);
}

void Engine::DeleteTree(SceneObject* object) {
  // Children first, so no object outlives its parent's pointer to it.
  for (Transform* child : object->_transform->_children) {
    child->_parent = nullptr;
    DeleteTree(&child->GetSceneObject());
  }
  object->_transform->_children.clear();
  for (auto& c : object->_components) {
    // The frame lists hold plain pointers, so each slot must be emptied before the component is
    // freed.
    ListRemove(_update, c->_updateSlot);
    ListRemove(_fixed, c->_fixedSlot);
    ListRemove(_late, c->_lateSlot);
  }
  delete object;
}

void Engine::ReleaseTree(SceneObject& root) {
  // Whatever an OnDestroy may have added is walked too: nothing of the tree stays findable.
  const size_t first = _teardown.size();
  // Other trees may already wait below this one, so the walk starts at first and leaves their
  // entries alone.
  _teardown.push_back(&root);
  size_t units = 0;
  for (size_t i = first; i < _teardown.size(); ++i) {
    SceneObject* o = _teardown[i];
    for (auto& c : o->_components) {
      ListRemove(_update, c->_updateSlot);
      ListRemove(_fixed, c->_fixedSlot);
      ListRemove(_late, c->_lateSlot);
      c->ReleaseId();
    }
    o->ReleaseId();
    // One unit for the object and one for each component: an object with three components costs 4.
    // StepTeardown counts in the same way.
    units += 1 + o->_components.size();
    for (Transform* child : o->_transform->_children)
      _teardown.push_back(&child->GetSceneObject());
  }
  // Only the root stays listed; its descendants are reached through it as it is freed.
  _teardown.resize(first + 1);
  _teardownUnits += units;
}

void Engine::StepTeardown(size_t units) {
  // Leaves first: a parent is freed once its last child is, so no object outlives its
  // parent's pointer to it.
  size_t done = 0;
  while (!_teardown.empty() && done < units) {
    SceneObject* o = _teardown.back();
    std::vector<Transform*>& children = o->_transform->_children;
    // The last child is cut loose and put on top of the stack. For a root with children A and B,
    // the freeing order is B, A, root.
    if (!children.empty()) {
      Transform* child = children.back();
      children.pop_back();
      child->_parent = nullptr;
      _teardown.push_back(&child->GetSceneObject());
      continue;
    }
    _teardown.pop_back();
    // An object is freed whole, so a step can run past its budget by part of one object.
    done += 1 + o->_components.size();
    delete o;
  }
  // The subtraction is capped because the count is unsigned and would wrap below zero.
  _teardownUnits = _teardown.empty() ? 0 : _teardownUnits - std::min(done, _teardownUnits);
}

void Engine::FlushDestroyed() {
  // Trees destroyed in earlier frames: this frame's share (before this frame's own).
  if (!_teardown.empty())
    StepTeardown(std::max(kTeardownLeastUnits, _teardownUnits / kTeardownShare + 1));
  // Destructions requested by OnDestroy handlers are carried out in the same flush.
  while (!_pendingDestroy.empty()) {
    _destroyScratch.clear();
    // The swap lets callbacks queue new requests while this batch is walked, and both buffers keep
    // their storage.
    _destroyScratch.swap(_pendingDestroy);
    bool progressed = false;
    for (const PendingDestroy& p : _destroyScratch) {
      if (p.due > _clock._gameTime) {
        _pendingDestroy.push_back(p);
        continue;
      }
      progressed = true;
      // The same target may be listed twice, such as once delayed and once at once; the later
      // entry then no longer resolves.
      if (Object* o = Object::Resolve(p.id)) DestroyNow(o);
    }
    // A pass that found only requests for later ends the loop, which would otherwise circle on
    // them forever.
    if (!progressed) break;
  }
  ListCompact(_update, &Component::_updateSlot);
  ListCompact(_fixed, &Component::_fixedSlot);
  ListCompact(_late, &Component::_lateSlot);
}

void Engine::DestroyScene(Scene& scene) {
  // A scene's end frees everything at once, trees being freed in slices included.
  _slicedRoots.clear();
  FinishTeardown();
  // Each destruction takes its root off the list, and a root created by an OnDestroy handler is
  // picked up by the same loop.
  while (!scene._roots.empty())
    DestroyObjectNow(*scene._roots.back());
}

// ---- The frame ----

template <class F>
void Engine::ForEachSystem(F&& call) {
  // By index: a system may add another while it runs; the newcomer joins at once.
  for (size_t i = 0; i < _systems.size(); ++i)
    call(*_systems[i]);
}

void Engine::Frame(double realSeconds) {
  Clock& c = _clock;
  c._frameCount++;
  c._unscaledDeltaTime = static_cast<float>(realSeconds);
  c._unscaledTime += realSeconds;
  // The cap keeps a long stall from causing a burst of physics steps. With a maximum of 0.1, a 2
  // second frame advances the game by 0.1 at time scale 1, while unscaled time takes the full 2.
  const double capped = std::min(realSeconds, static_cast<double>(c.maximumDeltaTime));
  c._deltaTime = static_cast<float>(capped * c._timeScale);
  c._gameTime += c._deltaTime;
  _routines.SetClocks(c._frameCount, c._gameTime, c._unscaledTime);

  ForEachSystem([&](EngineSystem& s) { s.OnBeforeInput(); });
  {
    TimedSection timed(FrameSection::Input);
    _input.BeginFrame();
    ForEachSystem([&](EngineSystem& s) { s.OnBeginFrame(); });
  }
  // New components get their Start before the first physics step can call FixedUpdate.
  RunPendingStarts();

  // Physics steps, as many as the game time that accrued allows.
  c._fixedAccumulator += c._deltaTime;
  const double step = c._fixedDeltaTime;
  // Time left over carries into the next frame: with 0.05 accrued and a step of 0.02, two steps
  // run and 0.01 remains. The small tolerance keeps rounding from delaying a step that is just
  // complete.
  while (c._fixedAccumulator >= step - 1e-9) {
    c._fixedAccumulator -= step;
    c._fixedTime += step;
    c._inFixedStep = true;
    // During a step, routines measure time on the physics clock; the game clock is put back after
    // the loop.
    _routines.SetClocks(c._frameCount, c._fixedTime, c._unscaledTime);
    ListRun(_fixed, &Component::_fixedSlot, [](Component& comp) { comp.FixedUpdate(); });
    {
      TimedSection timed(FrameSection::Physics);
      for (auto& s : _systems)
        s->OnPhysicsStep(static_cast<float>(step));
    }
    _routines.ResumeDue(WaitKind::PhysicsStep);
    c._inFixedStep = false;
    // Components enabled in this step are started before the next one.
    RunPendingStarts();
  }
  _routines.SetClocks(c._frameCount, c._gameTime, c._unscaledTime);

  RunPendingStarts();
  ListRun(_update, &Component::_updateSlot, [](Component& comp) { comp.Update(); });
  // Routines waiting for the next frame resume between Update and LateUpdate, so LateUpdate sees
  // their changes.
  _routines.ResumeDue(WaitKind::NextFrame);
  ListRun(_late, &Component::_lateSlot, [](Component& comp) { comp.LateUpdate(); });
  ForEachSystem([&](EngineSystem& s) { s.OnLateFrame(); });
  {
    TimedSection timed(FrameSection::Draw);
    ForEachSystem([&](EngineSystem& s) { s.OnDraw(); });
  }
  _routines.ResumeDue(WaitKind::EndOfFrame);
  {
    // The window's buffer swap.
    TimedSection timed(FrameSection::Draw);
    ForEachSystem([&](EngineSystem& s) { s.OnEndFrame(); });
  }
  // Destruction waits until drawing is over, so objects queued during the frame still exist for
  // its later stages.
  FlushDestroyed();
  // A scene change comes last, when no frame list or system is being walked.
  _scenes->ProcessPendingLoad();
}

// ---- Time shortcuts ----

namespace Time {
float DeltaTime() {
  // These shortcuts read the current engine's clock, so an engine must exist when they are called.
  return Engine::Get().GetClock().DeltaTime();
}
float UnscaledDeltaTime() {
  return Engine::Get().GetClock().UnscaledDeltaTime();
}
double GameTime() {
  return Engine::Get().GetClock().GameTime();
}
double UnscaledTime() {
  return Engine::Get().GetClock().UnscaledTime();
}
float TimeScale() {
  return Engine::Get().GetClock().TimeScale();
}
void SetTimeScale(float scale) {
  Engine::Get().GetClock().SetTimeScale(scale);
}
float FixedDeltaTime() {
  return Engine::Get().GetClock().FixedDeltaTime();
}
uint64_t FrameCount() {
  return Engine::Get().GetClock().FrameCount();
}
}  // namespace Time

}  // namespace engine
