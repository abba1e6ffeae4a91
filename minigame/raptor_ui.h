#pragma once
// UI: the mini-game's interface: the start prompt, the running clock, the on-screen stick
// with jump and bite buttons, the results at the end with the rewarded-advert offer, the
// high score, and a way back to the main menu.

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "minigame/game_controller.h"

namespace engine {
class CanvasGroup;
class Text;
}  // namespace engine

namespace Raptor_Game {

class UI : public engine::Component {
  BRAKKON_COMPONENT(UI)

 public:
  static inline engine::Ref<UI> instance;

  engine::Ref<engine::CanvasGroup> controlsObj, playObj, touchToStartObj, gameOverObj;
  engine::Ref<engine::Text> timeRemainingText, workersKilledText, equipmentDestroyedText,
      floorsClimbedText, scoreText, highScoreText;
  engine::Ref<engine::SceneObject> rewardedButton, spacer;

  void StartGame();
  void RestartGame();
  void UpdateTimer(float value);
  void CheckState(GameController::GameStates state);
  void UpdateScore(float value);
  void ShowRewardedButton(bool loaded);
  void OnButtonClickShowRewardedAd();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Build();
  void PlayUI();
  void GameEnded();
  void ShowHighScore();
  engine::ScopedSubscription _timeSub, _stateSub, _scoreSub, _languageSub;
  bool _rewardUsed = false;
};

/// `value` rounded to the nearest whole number (halves to even), never below 0, as the clock
/// shows it.
std::string ClockText(float value);

}  // namespace Raptor_Game
