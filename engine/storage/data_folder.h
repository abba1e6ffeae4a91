#pragma once
// The application's persistent data folder: where settings and saved progress live.
//
//   $XDG_DATA_HOME/brakkon      when XDG_DATA_HOME is set to an absolute path
//   $HOME/.local/share/brakkon  otherwise
//
// SetPath overrides it (tests, the program's --data-dir option). The folder is created on
// first use. Main thread only.

#include <filesystem>
#include <string>

namespace engine {

class DataFolder {
 public:
  /// The folder in use, created (with owner-only permissions) if it does not exist yet.
  /// When it cannot be created the error is logged once and the path is still returned;
  /// writing into it then fails with its own error.
  static std::filesystem::path Path();
  /// Path() as a string, without a trailing separator.
  static std::string PathString() { return Path().string(); }
  /// Uses `folder` from now on (made absolute against the current directory). An empty
  /// path goes back to the default.
  static void SetPath(const std::filesystem::path& folder);
  /// Forgets any override.
  static void ResetPath() { SetPath({}); }
  /// The default folder from the environment (no override, nothing created). Empty only
  /// when neither XDG_DATA_HOME nor HOME gives a usable absolute path.
  static std::filesystem::path DefaultPath();
  /// Creates the folder in use now if needed; false (logged) when that fails.
  static bool Ensure();
};

}  // namespace engine
