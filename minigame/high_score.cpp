/*
 * Reads and writes the best score through the functions given to SetBackend, or through
 * PersistenceController while those are empty. Getter and setter are tested separately.
 */
#include "minigame/high_score.h"

#include <algorithm>
#include <utility>

#include "services/persistence_controller.h"

namespace Raptor_Game {

namespace {
std::function<int64_t()>& Getter() {
  static std::function<int64_t()> get;
  return get;
}
std::function<void(int64_t)>& Setter() {
  static std::function<void(int64_t)> set;
  return set;
}
}  // namespace

int64_t HighScore::Get() {
  if (Getter()) return Getter()();
  // A negative stored value reads as 0; a value from a custom getter is passed on unchanged.
  return std::max<int64_t>(0, Brakkon::PersistenceController::RaptorMinigameHighScore());
}

void HighScore::Set(int64_t score) {
  if (Setter()) {
    Setter()(score);
    return;
  }
  Brakkon::PersistenceController::SetRaptorMinigameHighScore(score);
}

void HighScore::SetBackend(std::function<int64_t()> get, std::function<void(int64_t)> set) {
  Getter() = std::move(get);
  Setter() = std::move(set);
}

}  // namespace Raptor_Game
