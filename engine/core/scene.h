#pragma once
// Scenes: named sets of root objects. One scene is loaded at a time besides the
// persistent one that holds the objects kept across loads.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class Engine;
class SceneObject;

class Scene {
 public:
  const std::string& GetName() const { return _name; }
  /// Position in the build order, -1 for scenes outside it.
  int GetBuildIndex() const { return _buildIndex; }
  bool IsLoaded() const { return _loaded; }
  const std::vector<SceneObject*>& RootObjects() const { return _roots; }

 private:
  friend class SceneManager;
  friend class SceneObject;
  friend class Engine;
  std::string _name;
  int _buildIndex = -1;
  bool _loaded = false;
  std::vector<SceneObject*> _roots;
};

class SceneManager {
 public:
  /// Fills a freshly made, empty scene with its objects.
  using Builder = std::function<bool(Engine&, Scene&)>;

  explicit SceneManager(Engine& engine);
  ~SceneManager();

  /// Makes a scene loadable by name; `buildIndex` >= 0 also makes it loadable by index.
  void Register(std::string name, Builder builder, int buildIndex = -1);
  bool IsRegistered(std::string_view name) const;
  std::string NameOfBuildIndex(int buildIndex) const;

  /// Loads the named scene in place of the loaded one at the end of this frame (after the
  /// pending destructions). Returns false, and logs, for an unknown scene.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  /// Loads at once (start-up, tools, tests). Not to be called from a component callback.
  bool LoadSceneNow(std::string_view name);

  Scene& GetActiveScene() const { return *_active; }
  /// Holds objects marked to survive scene loads.
  Scene& GetPersistentScene() const { return *_persistent; }
  bool HasPendingLoad() const { return !_pending.empty(); }
  /// Carries out a requested load; called by the runtime at the end of the frame.
  void ProcessPendingLoad();

  /// Raised after a scene has been loaded and its objects awoken.
  Event<Scene&> onSceneLoadedE;
  /// Raised when the active scene changes (previous name, new scene).
  Event<const std::string&, Scene&> onActiveSceneChangedE;

 private:
  struct Entry {
    Builder builder;
    int buildIndex = -1;
  };
  Engine& _engine;
  std::map<std::string, Entry, std::less<>> _registry;
  std::unique_ptr<Scene> _persistent;
  std::unique_ptr<Scene> _active;
  std::string _pending;
};

}  // namespace engine
