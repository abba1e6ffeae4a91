/*
 * Keeps scene builders by name and refills the one active Scene from them. LoadScene only records
 * a name; ProcessPendingLoad later hands it to LoadSceneNow, which destroys the old objects, runs
 * the builder and raises both events.
 */
#include "engine/core/scene.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

SceneManager::SceneManager(Engine& engine)
    : _engine(engine), _persistent(std::make_unique<Scene>()), _active(std::make_unique<Scene>()) {
  _persistent->_name = "DontDestroyOnLoad";
  _persistent->_loaded = true;
  _active->_name = "Untitled";
  _active->_loaded = true;
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, Builder builder, int buildIndex) {
  _registry[std::move(name)] = Entry{std::move(builder), buildIndex};
}

bool SceneManager::IsRegistered(std::string_view name) const {
  return _registry.find(name) != _registry.end();
}

// Names are walked in map order, so if two scenes share an index, the first by name wins. Negative
// indexes never match.
std::string SceneManager::NameOfBuildIndex(int buildIndex) const {
  for (const auto& [name, entry] : _registry)
    if (entry.buildIndex == buildIndex && buildIndex >= 0) return name;
  return {};
}

bool SceneManager::LoadScene(std::string_view name) {
  if (!IsRegistered(name)) {
    Log::Error("LoadScene: no scene named '" + std::string(name) + "'");
    return false;
  }
  _pending = std::string(name);
  return true;
}

bool SceneManager::LoadScene(int buildIndex) {
  const std::string name = NameOfBuildIndex(buildIndex);
  if (name.empty()) {
    Log::Error(Log::Join("LoadScene: no scene with build index ", buildIndex));
    return false;
  }
  return LoadScene(name);
}

void SceneManager::ProcessPendingLoad() {
  if (_pending.empty()) return;
  // The request is cleared before loading, so a LoadScene call made by the builder or an event
  // handler stays pending for the next pass.
  const std::string name = std::move(_pending);
  _pending.clear();
  LoadSceneNow(name);
}

bool SceneManager::LoadSceneNow(std::string_view name) {
  auto it = _registry.find(name);
  if (it == _registry.end()) {
    Log::Error("LoadScene: no scene named '" + std::string(name) + "'");
    return false;
  }
  // Copied because the same Scene object is renamed and refilled below, so references to it stay
  // usable across loads.
  const std::string previous = _active->_name;
  _engine.DestroyScene(*_active);
  _active->_name = it->first;
  _active->_buildIndex = it->second.buildIndex;
  _active->_loaded = false;
  const bool ok = it->second.builder(_engine, *_active);
  if (!ok) Log::Error("LoadScene: scene '" + it->first + "' failed to build");
  // Set even when the builder fails: handlers still run, and the failure shows in the log and
  // return value.
  _active->_loaded = true;
  onSceneLoadedE.Raise(*_active);
  onActiveSceneChangedE.Raise(previous, *_active);
  return ok;
}

}  // namespace engine
