/*
 * Turns resource paths into files under the content root, and those files into text, templates and
 * scenes. Resolve checks a path and picks the file, and the loading methods go through it.
 * LoadTemplate keeps what it builds and lists the paths in progress, which the content loader
 * checks through IsLoading before it calls back for nested templates. RegisterScenes only records
 * callbacks; BuildScene reads the scene's file when one runs, and discards its template after
 * copying it.
 */
#include "engine/content/resources.h"
#include "engine/core/json_document.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/content/content_loader.h"
#include "engine/core/engine.h"
#include "engine/core/input_file.h"
#include "engine/core/json_document.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Not owned. Get dereferences it without a check, so SetCurrent must have been given an object
// first; Exists tells whether one is set.
Resources* gResources = nullptr;

// A resource path is a relative path of plain names: no "..", no root, no backslashes.
bool IsSafeResourcePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0;
  // The <= makes a trailing slash show up as an empty last part: "Rooms/" has size 6, so a second
  // pass starts at 6 and refuses it. "Rooms/Default" moves start to 14, past its size of 13, and
  // the loop ends.
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  Result<std::string> text = ReadInputFile(file, kMaxJsonFileBytes);
  if (!text) {
    Log::Error(text.error);
    return std::nullopt;
  }
  return std::move(text.value);
}

// Whether `file`, links resolved, lies inside `root`, links resolved.
bool InsideFolder(const std::filesystem::path& file, const std::filesystem::path& root) {
  std::error_code ec;
  const std::filesystem::path f = std::filesystem::canonical(file, ec);
  if (ec) return false;
  const std::filesystem::path r = std::filesystem::canonical(root, ec);
  if (ec) return false;
  // Compares whole path components, not characters: /data/assets2/a.json is not inside
  // /data/assets, because assets2 and assets differ. The file is inside when every component of
  // the root has been matched.
  auto [end, unused] = std::mismatch(r.begin(), r.end(), f.begin(), f.end());
  (void)unused;
  return end == r.end();
}

}  // namespace

Resources::Resources(Engine& engine, std::filesystem::path root)
    : _engine(engine), _root(std::move(root)) {}

Resources& Resources::Get() {
  return *gResources;
}
bool Resources::Exists() {
  return gResources != nullptr;
}
void Resources::SetCurrent(Resources* resources) {
  gResources = resources;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view resourcePath) const {
  if (!IsSafeResourcePath(resourcePath)) return std::nullopt;
  const std::filesystem::path base = _root / std::filesystem::path(std::string(resourcePath));
  // The name as written comes first, then the extensions in this order. They are appended, not
  // swapped in, so "Rooms/v1.2" becomes "Rooms/v1.2.json". A directory with the same name is
  // passed over.
  for (const char* ext : {"", ".json", ".txt"}) {
    std::filesystem::path candidate = base;
    if (*ext) candidate += ext;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    // A link may point anywhere: what it names must still be part of the content.
    if (!InsideFolder(candidate, _root)) {
      Log::Error(candidate.string() + " leads outside the content folder " + _root.string() +
                 "; not read");
      return std::nullopt;
    }
    return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view resourcePath) const {
  auto file = Resolve(resourcePath);
  if (!file) return std::nullopt;
  return ReadFile(*file);
}

bool Resources::IsLoading(std::string_view resourcePath) const {
  return std::find(_loading.begin(), _loading.end(), resourcePath) != _loading.end();
}

Loaded<SceneObject*> Resources::LoadTemplate(std::string_view resourcePath) {
  Loaded<SceneObject*> result;
  // Keyed by the path as written, so "Props/Can" and "Props/Can.json" are kept as separate
  // templates. An entry whose Get gives null falls through, is loaded again and replaced.
  if (auto it = _templates.find(resourcePath); it != _templates.end()) {
    if (SceneObject* t = it->second.Get()) {
      result.value = t;
      return result;
    }
  }
  if (!IsSafeResourcePath(resourcePath)) {
    result.error = "\"" + std::string(resourcePath) + "\" is not a valid resource path";
    return result;
  }
  auto file = Resolve(resourcePath);
  if (!file) {
    result.error =
        "no content file for \"" + std::string(resourcePath) + "\" under " + _root.string();
    return result;
  }
  auto text = ReadFile(*file);
  if (!text) {
    result.error = file->string() + ": cannot be read";
    return result;
  }
  // Nested loads stack up here: when A uses B, the list holds A and B while B is read, so B asking
  // for A is refused by the loader.
  _loading.emplace_back(resourcePath);
  const std::string stem = std::filesystem::path(std::string(resourcePath)).filename().string();
  result = LoadTemplateFromText(_engine, this, *text, file->string(), stem);
  _loading.pop_back();
  // Failures are not kept, so the next request reads the file again.
  if (result) _templates[std::string(resourcePath)] = result.value;
  return result;
}

SceneObject* Resources::LoadTemplateOrLog(std::string_view resourcePath) {
  Loaded<SceneObject*> t = LoadTemplate(resourcePath);
  if (!t) {
    Log::Error(t.error);
    return nullptr;
  }
  return t.value;
}

Status Resources::BuildScene(std::string_view resourcePath) {
  auto file = Resolve(resourcePath);
  if (!file) return Fail("no scene file for \"" + std::string(resourcePath) + "\"");
  auto text = ReadFile(*file);
  if (!text) return Fail(file->string() + ": cannot be read");
  Result<nlohmann::json> parsed = ParseJson(*text, file->string());
  if (!parsed) return Fail(parsed.error);
  nlohmann::json& doc = parsed.value;
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
    return Fail(file->string() + ": a scene file is {\"objects\": [...]}");
  // The scene is read as one template whose children are its root objects, so references
  // between roots ("Camera Rig/Camera") resolve and survive the copy into the scene.
  nlohmann::json holder = {{"name", "scene"}, {"children", doc["objects"]}};
  // The scene's own tree is not entered in _templates, so each build of a scene reads its file
  // afresh.
  Loaded<SceneObject*> t =
      LoadTemplateFromText(_engine, this, holder.dump(), file->string(), "scene");
  if (!t) return Fail(t.error);
  SceneObject* live = _engine.Instantiate(*t.value, nullptr, /*keepName=*/true);
  _engine.DestroyImmediate(t.value);
  // The child list is copied because detaching a child changes the original during the walk. The
  // roots must be moved out before live is destroyed.
  std::vector<Transform*> roots(live->GetTransform().Children());
  for (Transform* r : roots)
    r->SetParent(nullptr, true);
  _engine.DestroyImmediate(live);
  return {};
}

Status Resources::RegisterScenes() {
  auto text = LoadText("Scenes/build.json");
  if (!text) return Fail("no Scenes/build.json under " + _root.string());
  Result<nlohmann::json> parsed = ParseJson(*text, "Scenes/build.json");
  if (!parsed) return Fail(parsed.error);
  const nlohmann::json& doc = parsed.value;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    return Fail("Scenes/build.json: expected {\"scenes\": [names in build order]}");
  int index = 0;
  for (const auto& name : doc["scenes"]) {
    if (!name.is_string()) return Fail("Scenes/build.json: scene names must be strings");
    const std::string sceneName = name.get<std::string>();
    // The callback runs later and holds this pointer, so this object must outlive the
    // registrations. A scene file that does not exist is noticed only then. Indexes count from 0
    // in list order.
    _engine.GetScenes().Register(
        sceneName,
        [this, sceneName](Engine&, Scene&) {
          const Status built = BuildScene("Scenes/" + sceneName);
          if (!built) Log::Error(built.error);
          return built.Ok();
        },
        index++);
  }
  return {};
}

std::filesystem::path FindAssetsRoot(const std::string& override, const std::string& argv0) {
  if (!override.empty()) return override;
  std::error_code ec;
  // On Linux this link names the running program; if it cannot be resolved, argv0 is made absolute
  // against the current directory.
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  const std::filesystem::path dir = exe.parent_path();
  // For /opt/game/bin/run this tries /opt/game/bin/assets, then /opt/game/assets. A folder counts
  // only if it contains Scenes.
  for (const auto& candidate : {dir / "assets", dir.parent_path() / "assets"}) {
    if (std::filesystem::is_directory(candidate / "Scenes", ec)) return candidate;
  }
  return BRAKKON_SOURCE_ASSETS;
}

}  // namespace engine
