#include "world/room_markers.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "world/room_controller.h"

namespace Brakkon {

void ClearOnReset::OnEnable() {
  // UIResetButton.onResetButtonE -> ResetRoom and UIRoomButton.onRoomSelectedE -> SelectRoom
  // connect here once the interface buttons exist (and disconnect in OnDisable).
}

void ClearOnReset::OnDisable() {}

void ClearOnReset::ResetRoom() {
  GetEngine().Destroy(GetSceneObject());
}

void ClearOnReset::SelectRoom(const RoomData& /*room*/) {
  GetEngine().Destroy(GetSceneObject());
}

void ResetClear::OnEnable() {
  RoomController::onResetRoomE.Subscribe(this, &ResetClear::ClearObject);
}

void ResetClear::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &ResetClear::ClearObject);
}

void ResetClear::ClearObject() {
  GetEngine().Destroy(GetSceneObject());
}

}  // namespace Brakkon
