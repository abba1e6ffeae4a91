/*
 * Adds bonus time once when something on the player's layer enters the trigger, then destroys
 * itself; until then it spins 90 degrees a second.
 */
#include "minigame/time_object.h"

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "minigame/game_controller.h"

namespace Raptor_Game {

void TimeObject::OnTriggerEnter2D(engine::Collider2D& other) {
  if (_taken) return;
  const int layer = other.GetSceneObject().GetLayer();
  // GetLayer gives an index and PlayerLayer a bit mask, so layer 3 is tested as 8.
  if ((GameController::PlayerLayer() & (1u << layer)) == 0) return;
  _taken = true;  // two of the raptor's contacts in one step take it once
  GameController::AddTime(kBonusSeconds);
  engine::EventLog::Write("minigame_time", {{"seconds", kBonusSeconds}});
  GetEngine().Destroy(GetSceneObject());
}

void TimeObject::Update() {
  engine::Transform& t = GetTransform();
  t.SetLocalEulerAngles(
      {0, 0, t.GetLocalEulerAngles().z - 90 * GetEngine().GetClock().DeltaTime()});
}

}  // namespace Raptor_Game
