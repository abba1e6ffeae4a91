#pragma once
// The mini-game's stored best score. It is kept in the game's persisted progress; until that
// store is wired in (SetBackend), the settings store keeps it under "RaptorHighScore", as a
// decimal string so that scores beyond 32 bits survive.

#include <cstdint>
#include <functional>

namespace Raptor_Game {

class HighScore {
 public:
  static int64_t Get();
  /// Stores `score` unconditionally and saves it; callers compare first.
  static void Set(int64_t score);

  /// Routes reads and writes to another store (the persisted progress). Empty functions
  /// restore the settings store.
  static void SetBackend(std::function<int64_t()> get, std::function<void(int64_t)> set);

  static constexpr const char* kSettingsKey = "RaptorHighScore";
};

}  // namespace Raptor_Game
