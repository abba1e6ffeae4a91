/*
 * Builds a scene object around its Transform and keeps its components' awake and enabled state in
 * step with the hierarchy. A change of active flag goes through RefreshActiveInHierarchy, which
 * compares the wanted state with the stored one and hands a difference to Activate or Deactivate;
 * these run the component callbacks and then refresh the children. Callbacks can change the same
 * object again, so the stored flag is rechecked throughout. Root order lives in a list owned by
 * the scene, or by the engine for templates.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name, Scene* scene, bool isTemplate)
    : _engine(&engine), _name(std::move(name)), _template(isTemplate), _scene(scene) {
  auto transform = std::unique_ptr<Component>(TypeOf<Transform>().create());
  transform->_owner = this;
  transform->_hooks = 0;
  _transform = static_cast<Transform*>(transform.get());
  _components.push_back(std::move(transform));
}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error(Log::Join("SetLayer: layer ", layer, " of '", _name, "' is outside 0..31"));
    return;
  }
  _layer = layer;
  if (_engine) ++_engine->_layerChanges;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
  if (!type.create) {
    Log::Error("AddComponent: '" + type.name + "' cannot be created (abstract)");
    return nullptr;
  }
  if (&type == &TypeOf<Transform>()) {
    Log::Error("AddComponent: '" + _name + "' already has its Transform");
    return _transform;
  }
  std::unique_ptr<Component> c(type.create());
  Component* raw = c.get();
  raw->_owner = this;
  raw->_hooks = type.hooks;
  _components.push_back(std::move(c));
  // On an inactive object the component just waits; Activate wakes it later. Awake may deactivate
  // the object or queue the component for destruction, hence the second check before enabling.
  if (_activeInHierarchy) {
    _engine->ComponentAwake(*raw);
    if (raw->_enabled && _activeInHierarchy && !raw->_destroyQueued) _engine->ComponentEnable(*raw);
  }
  return raw;
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  RefreshActiveInHierarchy();
}

void SceneObject::RefreshActiveInHierarchy() {
  const Transform* parent = _transform->GetParent();
  // All conditions must hold: an object switched on under an inactive parent stays inactive, and
  // its callbacks run once the parent becomes active.
  const bool should = _activeSelf && !_template && _scene != nullptr &&
                      (parent ? parent->GetSceneObject()._activeInHierarchy : true);
  if (should == _activeInHierarchy) {
    // Children may still differ (a child re-parented under us, for instance).
    for (size_t i = 0; i < _transform->Children().size(); ++i)
      _transform->Children()[i]->GetSceneObject().RefreshActiveInHierarchy();
    return;
  }
  if (should)
    Activate();
  else
    Deactivate();
}

void SceneObject::Activate() {
  // Set before any callback, so a SetActive(false) from inside one is seen as a change and runs
  // Deactivate, after which these loops stop.
  _activeInHierarchy = true;
  // Index loops: a callback may add components or children.
  for (size_t i = 0; i < _components.size() && _activeInHierarchy; ++i) {
    Component* c = _components[i].get();
    if (c->_destroyQueued) continue;
    if (!c->_awake) _engine->ComponentAwake(*c);
    // A component added by an earlier callback was already enabled by AddComponent, and this loop
    // still reaches it; the live check prevents a second enable.
    if (c->_enabled && !c->_live && _activeInHierarchy) _engine->ComponentEnable(*c);
  }
  for (size_t i = 0; i < _transform->Children().size() && _activeInHierarchy; ++i)
    _transform->Children()[i]->GetSceneObject().RefreshActiveInHierarchy();
}

void SceneObject::Deactivate() {
  _activeInHierarchy = false;
  // Mirror of Activate: if a callback switches the object back on, the remaining components and
  // children are left to that nested activation.
  for (size_t i = 0; i < _components.size() && !_activeInHierarchy; ++i) {
    Component* c = _components[i].get();
    if (c->_live) _engine->ComponentDisable(*c);
  }
  for (size_t i = 0; i < _transform->Children().size() && !_activeInHierarchy; ++i)
    _transform->Children()[i]->GetSceneObject().RefreshActiveInHierarchy();
}

// Picks the list from the current scene and template flag, so it must run before SetSceneRecursive
// changes them; otherwise the old list would keep its pointer.
void SceneObject::DetachFromSceneRoots() {
  std::vector<SceneObject*>* roots =
      _template ? &_engine->_templates : (_scene ? &_scene->_roots : nullptr);
  if (!roots) return;
  auto it = std::find(roots->begin(), roots->end(), this);
  if (it != roots->end()) roots->erase(it);
}

void SceneObject::AttachToSceneRoots() {
  std::vector<SceneObject*>* roots =
      _template ? &_engine->_templates : (_scene ? &_scene->_roots : nullptr);
  if (roots) roots->push_back(this);
}

// Changes only the two fields, here and below. Root lists and active flags are untouched and need
// their own update.
void SceneObject::SetSceneRecursive(Scene* scene, bool isTemplate) {
  _scene = scene;
  _template = isTemplate;
  for (Transform* child : _transform->Children())
    child->GetSceneObject().SetSceneRecursive(scene, isTemplate);
}

// Gives 0 without a list, and the list's size when the object is not in it, as for a child.
int SceneObject::RootIndex() const {
  const std::vector<SceneObject*>* roots =
      _template ? &_engine->_templates : (_scene ? &_scene->_roots : nullptr);
  if (!roots) return 0;
  return static_cast<int>(std::find(roots->begin(), roots->end(), this) - roots->begin());
}

void SceneObject::SetRootIndex(int index) {
  std::vector<SceneObject*>* roots =
      _template ? &_engine->_templates : (_scene ? &_scene->_roots : nullptr);
  if (!roots) return;
  auto it = std::find(roots->begin(), roots->end(), this);
  if (it == roots->end()) return;
  roots->erase(it);
  // Clamped after the erase, so the largest index means the end. Moving A to 5 in A, B, C leaves
  // two entries, clamps to 2 and gives B, C, A.
  index = std::clamp(index, 0, static_cast<int>(roots->size()));
  roots->insert(roots->begin() + index, this);
}

SceneObject* SceneObject::Find(std::string_view path) const {
  Transform* t = _transform->Find(path);
  return t ? &t->GetSceneObject() : nullptr;
}

std::string SceneObject::Path() const {
  std::string path = _name;
  for (const Transform* t = _transform->GetParent(); t; t = t->GetParent())
    path = t->GetSceneObject().GetName() + "/" + path;
  return path;
}

}  // namespace engine
