#include "minigame/high_score.h"

#include <charconv>
#include <string>
#include <utility>

#include "engine/storage/settings_store.h"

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
  const std::string text = engine::SettingsStore::Default().GetString(kSettingsKey, "0");
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A damaged value reads as no record; it is replaced by the next run's score.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return 0;
  return value;
}

void HighScore::Set(int64_t score) {
  if (Setter()) {
    Setter()(score);
    return;
  }
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  settings.SetString(kSettingsKey, std::to_string(score));
  static_cast<void>(settings.Save());  // a failed save is logged by the store
}

void HighScore::SetBackend(std::function<int64_t()> get, std::function<void(int64_t)> set) {
  Getter() = std::move(get);
  Setter() = std::move(set);
}

}  // namespace Raptor_Game
