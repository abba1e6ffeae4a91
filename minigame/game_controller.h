#pragma once
// GameController: one run of the arcade mini-game. It holds the state (waiting for the first
// touch, playing, over), the countdown, the counters the world feeds (floors, workers,
// equipment, clock pick-ups), and on the end the score and the stored high score.

#include <cstdint>

#include "core/singleton.h"
#include "engine/core/event.h"

namespace Raptor_Game {

class GameController : public Brakkon::Singleton<GameController> {
  BRAKKON_COMPONENT(GameController)

 public:
  enum class GameStates : int32_t { MENU = 0, PLAY = 1, PAUSE = 2, GAME_OVER = 3 };

  /// The clock's value at the start of a run, seconds.
  float StartingTime = 30;
  /// Layers of the raptor (bit n = layer n).
  uint32_t playerLayer = 0;

  GameStates gameState = GameStates::MENU;
  float timer = 0;
  int32_t FloorsClimbed = 0;
  int32_t WorkersKilled = 0;
  int32_t EquipmentDestroyed = 0;
  int32_t TimeCollected = 0;
  float Multiplier = 0;
  int64_t Score = 0;

  static inline engine::Event<float> onTimeChangedE;
  static inline engine::Event<GameStates> onGameStateChangedE;
  static inline engine::Event<float> onRewardedScoreUpdatedE;

  template <class F>
  static void DeclareFields(F& f) {
    f("StartingTime", &GameController::StartingTime);
    f("playerLayer", &GameController::playerLayer);
  }

  /// The live controller's state (MENU when there is none).
  static GameStates GameState();
  static uint32_t PlayerLayer();
  /// Begins a run on the live controller.
  static void StartGame();
  /// Adds `value` seconds to the clock and counts a collected pick-up.
  static void AddTime(float value);
  /// Reloads the scene, which rebuilds the controller, the interface and the tower.
  static void RestartGame();

  void EndGame();
  void CalculateScore();
  void ResetGame();
  /// The reward of a watched advert: the run's score is tripled (and may become the record).
  void RewardedScore(bool rewarded);

  /// Counters fed by the world; each also writes its event to the log.
  void AddFloor(int32_t floorIndex);
  void AddEaten(bool worker);

  void Awake() override;
  void Update() override;

 private:
  void SetState(GameStates state);
  void _StartGame();
};

/// The score of a run: max(1, pick-ups / 2) × (workers × floors + equipment × floors), the
/// products in integers and the sum in single precision, rounded half to even.
int64_t RunScore(float multiplier, int32_t workers, int32_t equipment, int32_t floors);
const char* StateName(GameController::GameStates state);

}  // namespace Raptor_Game
