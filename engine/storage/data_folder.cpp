#include "engine/storage/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct State {
  fs::path overridePath;
  // The folder last checked by Ensure, so Path() does not touch the disk every call.
  fs::path ensured;
  fs::path reported;  // last folder whose creation failure was logged
};

State& TheState() {
  static State state;
  return state;
}

fs::path AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  fs::path p(value);
  // The XDG base directory rules say relative values are to be ignored.
  if (!p.is_absolute()) return {};
  return p;
}

fs::path Current() {
  State& s = TheState();
  return s.overridePath.empty() ? DataFolder::DefaultPath() : s.overridePath;
}

}  // namespace

fs::path DataFolder::DefaultPath() {
  if (fs::path xdg = AbsoluteEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / "brakkon";
  fs::path home = AbsoluteEnv("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
      home = pw->pw_dir;
  }
  if (home.empty()) return {};
  return home / ".local" / "share" / "brakkon";
}

void DataFolder::SetPath(const fs::path& folder) {
  State& s = TheState();
  if (folder.empty()) {
    s.overridePath.clear();
  } else {
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    s.overridePath = (ec ? folder : absolute).lexically_normal();
    // "dir/" normalises to "dir/" with an empty last part; drop it so joins stay clean.
    if (!s.overridePath.has_filename() && s.overridePath.has_parent_path() &&
        s.overridePath != s.overridePath.root_path())
      s.overridePath = s.overridePath.parent_path();
  }
  s.ensured.clear();
}

bool DataFolder::Ensure() {
  State& s = TheState();
  const fs::path folder = Current();
  if (folder.empty()) {
    if (s.reported != fs::path("<none>")) {
      Log::Error("Data folder: neither XDG_DATA_HOME nor HOME is set; use --data-dir");
      s.reported = "<none>";
    }
    return false;
  }
  if (s.ensured == folder) return true;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) {
    s.ensured = folder;
    return true;
  }
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    if (s.reported != folder) {
      Log::Error("Data folder '" + folder.string() + "' cannot be created: " +
                 (ec ? ec.message() : std::string("a file of that name is in the way")));
      s.reported = folder;
    }
    return false;
  }
  // Settings and saves are the player's own: keep the folder private.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  s.ensured = folder;
  return true;
}

fs::path DataFolder::Path() {
  Ensure();
  return Current();
}

}  // namespace engine
