#pragma once
// The mini-game's way to the rewarded-advert service. Until a service is wired in
// (SetService), no advert is ever loaded and the offer stays hidden.

#include <functional>

namespace Raptor_Game {

class RewardedAdvert {
 public:
  using Done = std::function<void(bool rewarded)>;
  static bool IsLoaded();
  /// Shows the advert; `done` learns whether it was watched to the end. Does nothing when
  /// none is loaded.
  static void Show(Done done);
  static void SetService(std::function<bool()> isLoaded, std::function<void(Done)> show);
};

}  // namespace Raptor_Game
