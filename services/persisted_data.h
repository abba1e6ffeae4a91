#pragma once
// The game's saved progress: the arcade mini-game's unlock and its high score. The field
// names are the JSON keys of the save file.

#include <cstdint>

namespace Brakkon {

struct PersistedData {
  bool minigameRaptorUnlocked = false;
  int64_t minigameRaptorHighScore = 0;

  bool operator==(const PersistedData&) const = default;
};

}  // namespace Brakkon
