#pragma once
// Content by resource path: "Rooms/Default" names assets/Rooms/Default.json.
// Templates are loaded once and kept; text resources are read on each request.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/result.h"

namespace engine {

class Engine;
class SceneObject;

/// The result of a load: the value, or a message saying what was wrong and where. The
/// same type as every other result; the name stays for the content code that uses it.
template <class T>
using Loaded = Result<T>;

class Resources {
 public:
  Resources(Engine& engine, std::filesystem::path root);

  /// The running engine's resources (set by the application or the test world).
  static Resources& Get();
  static bool Exists();
  static void SetCurrent(Resources* resources);

  const std::filesystem::path& Root() const { return _root; }

  /// The file a resource path names, if it exists. Paths are relative, use '/', and may
  /// not leave the content folder; the extension may be left out (.json, then .txt).
  std::optional<std::filesystem::path> Resolve(std::string_view resourcePath) const;

  /// Text of a resource, or nothing when it does not exist.
  std::optional<std::string> LoadText(std::string_view resourcePath) const;

  /// The template a content file describes, loaded on first use and kept. A broken file is
  /// refused with a message naming the file, the object path and the field.
  Loaded<SceneObject*> LoadTemplate(std::string_view resourcePath);
  /// Convenience: the template, or nullptr after logging the error.
  SceneObject* LoadTemplateOrLog(std::string_view resourcePath);

  /// Templates being loaded right now (for cycle detection).
  bool IsLoading(std::string_view resourcePath) const;

  /// Registers every scene listed in Scenes/build.json, in order, as loadable by name and
  /// build index.
  Status RegisterScenes();

  /// Builds the content file of a scene into the active scene.
  Status BuildScene(std::string_view resourcePath);

 private:
  Engine& _engine;
  std::filesystem::path _root;
  std::map<std::string, Ref<SceneObject>, std::less<>> _templates;
  std::vector<std::string> _loading;
};

/// Where the content folder is: `override` if given, else next to the program
/// (../assets or ./assets from the executable), else the source tree's assets.
std::filesystem::path FindAssetsRoot(const std::string& override, const std::string& argv0);

}  // namespace engine
