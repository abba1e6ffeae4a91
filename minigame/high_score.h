#pragma once
// The mini-game's stored best score, kept in the game's persisted progress (the encrypted
// save); tests and benchmarks may route it elsewhere (SetBackend).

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

};

}  // namespace Raptor_Game
