#pragma once
// RewardedAdvertPanel: the desktop's rewarded advert. There is no advert network on a
// desktop, so the advert is a short full-screen panel that counts down; watched to the end
// it grants the reward, closed early it withholds it. It is the mini-game's advert service
// while it exists (Raptor_Game::RewardedAdvert), and ready again as soon as it has closed.
// Writes advert_shown (rewarded) when an advert ends.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace Brakkon {

class RewardedAdvertPanel : public engine::Component {
  BRAKKON_COMPONENT(RewardedAdvertPanel)

 public:
  static inline engine::Ref<RewardedAdvertPanel> instance;

  /// How long the advert runs before the reward is granted (real seconds).
  float seconds = 5.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("seconds", &RewardedAdvertPanel::seconds);
  }

  /// Ready to show: no advert is running.
  bool IsLoaded() const { return !_showing; }
  bool Showing() const { return _showing; }
  /// Real seconds left before the reward (0 when none is running).
  float Remaining() const { return _showing ? _remaining : 0.0f; }
  /// Starts the advert; `done` learns whether it was watched to the end. A request while one
  /// runs is ignored.
  void Show(std::function<void(bool rewarded)> done);
  /// The player's close button: the reward only once the countdown has run out.
  void Close();

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Build();
  void ShowCountdown();
  void Finish(bool rewarded);

  engine::Ref<engine::SceneObject> _panel;
  engine::Ref<engine::Text> _countdown;
  std::function<void(bool)> _done;
  float _remaining = 0.0f;
  int _shownSeconds = -1;
  bool _showing = false;
};

}  // namespace Brakkon
