/*
 * Runs the clock and the scoring of one run. Awake leaves the controller in MENU, StartGame moves
 * it to PLAY, Update drains the clock there, and when it runs out EndGame works out the score,
 * stores a new record and enters GAME_OVER. Meanwhile the world feeds the counters through
 * AddTime, AddFloor and AddEaten, and listeners follow along through static events. Static calls
 * that go through the instance return a default or do nothing when there is none.
 */
#include "minigame/game_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "minigame/high_score.h"
#include "ui/menu_controller.h"

namespace Raptor_Game {

const char* StateName(GameController::GameStates state) {
  switch (state) {
    case GameController::GameStates::MENU:
      return "MENU";
    case GameController::GameStates::PLAY:
      return "PLAY";
    case GameController::GameStates::PAUSE:
      return "PAUSE";
    case GameController::GameStates::GAME_OVER:
      return "GAME_OVER";
  }
  return "MENU";
}

// Each product is widened to 64 bits before multiplying, so large counters cannot overflow 32
// bits. With multiplier 1.5, 3 workers, 2 pieces of equipment and 1 floor the sum is 4.5 + 3 =
// 7.5, which rounds to 8; without the equipment, 4.5 rounds to 4. With no floors climbed the score
// is 0.
int64_t RunScore(float multiplier, int32_t workers, int32_t equipment, int32_t floors) {
  const int64_t eaten = static_cast<int64_t>(workers) * floors;
  const int64_t smashed = static_cast<int64_t>(equipment) * floors;
  const float sum =
      multiplier * static_cast<float>(eaten) + multiplier * static_cast<float>(smashed);
  return static_cast<int64_t>(std::nearbyint(sum));  // the default rounding: halves to even
}

GameController::GameStates GameController::GameState() {
  return instance ? instance->gameState : GameStates::MENU;
}

uint32_t GameController::PlayerLayer() {
  return instance ? instance->playerLayer : 0u;
}

void GameController::StartGame() {
  if (instance) instance->_StartGame();
}

void GameController::AddTime(float value) {
  if (!instance) return;
  ++instance->TimeCollected;
  instance->timer += value;
}

void GameController::RestartGame() {
  if (Brakkon::MenuController* menu = Brakkon::MenuController::controller.Get())
    menu->LoadScene(Brakkon::SceneName::MiniGame);
}

void GameController::Awake() {
  Singleton::Awake();
  if (!IsInstance()) return;
  Multiplier = 0;
  Score = 0;
  gameState = GameStates::MENU;
  FloorsClimbed = WorkersKilled = EquipmentDestroyed = 0;
  timer = StartingTime;
}

void GameController::_StartGame() {
  // Only from the start prompt: a second touch must not restart a run in progress.
  if (gameState != GameStates::MENU) return;
  ResetGame();
  SetState(GameStates::PLAY);
}

void GameController::ResetGame() {
  Multiplier = 0;
  Score = 0;
  FloorsClimbed = WorkersKilled = EquipmentDestroyed = 0;
  timer = StartingTime;
}

void GameController::Update() {
  if (gameState != GameStates::PLAY) return;
  timer -= GetEngine().GetClock().DeltaTime();
  // On the last frame the GAME_OVER event goes out first, and the final time, zero or below, is
  // raised after it.
  if (timer <= 0) EndGame();
  onTimeChangedE.Raise(timer);
}

void GameController::EndGame() {
  CalculateScore();
  // The old record is read before any write, so the log can show the larger of the two; an equal
  // score is not stored again.
  const int64_t best = HighScore::Get();
  if (best < Score) HighScore::Set(Score);
  engine::EventLog::Write("minigame_score",
                          {{"score", Score}, {"high_score", std::max(best, Score)}});
  SetState(GameStates::GAME_OVER);
}

void GameController::CalculateScore() {
  // Three pick-ups are the first to count: 1 or 2 still give 1, 3 give 1.5, 4 give 2.
  Multiplier = std::max(1.0f, static_cast<float>(TimeCollected) * 0.5f);
  Score = RunScore(Multiplier, WorkersKilled, EquipmentDestroyed, FloorsClimbed);
}

void GameController::RewardedScore(bool rewarded) {
  if (!rewarded) return;
  Score *= 3;
  const int64_t best = HighScore::Get();
  if (best < Score) HighScore::Set(Score);
  engine::EventLog::Write("minigame_score",
                          {{"score", Score}, {"high_score", std::max(best, Score)}});
  onRewardedScoreUpdatedE.Raise(static_cast<float>(Score));
}

void GameController::AddFloor(int32_t floorIndex) {
  ++FloorsClimbed;
  engine::EventLog::Write("floor_reached", {{"index", floorIndex}});
}

void GameController::AddEaten(bool worker) {
  if (worker)
    ++WorkersKilled;
  else
    ++EquipmentDestroyed;
  engine::EventLog::Write("minigame_eaten",
                          {{"kind", std::string_view(worker ? "worker" : "equipment")}});
}

void GameController::SetState(GameStates state) {
  // Set before the event is raised, so a listener that asks GameState() already gets the new
  // state.
  gameState = state;
  engine::EventLog::Write("minigame_state", {{"state", std::string_view(StateName(state))}});
  onGameStateChangedE.Raise(state);
}

}  // namespace Raptor_Game
