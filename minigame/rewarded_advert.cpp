/*
 * Forwards to two callbacks kept in a function-local static, made on first use. While they are
 * unset IsLoaded is false, and Show returns without ever calling `done`.
 */
#include "minigame/rewarded_advert.h"

#include <utility>

namespace Raptor_Game {

namespace {
struct Service {
  std::function<bool()> isLoaded;
  std::function<void(RewardedAdvert::Done)> show;
};
Service& Current() {
  static Service service;
  return service;
}
}  // namespace

bool RewardedAdvert::IsLoaded() {
  return Current().isLoaded && Current().isLoaded();
}

void RewardedAdvert::Show(Done done) {
  if (IsLoaded() && Current().show) Current().show(std::move(done));
}

void RewardedAdvert::SetService(std::function<bool()> isLoaded, std::function<void(Done)> show) {
  Current() = {std::move(isLoaded), std::move(show)};
}

}  // namespace Raptor_Game
