/*
 * Ties an object's life to the reset signals: while enabled, each component subscribes a handler
 * that destroys its object. ClearOnReset hears only the buttons, so a direct call of
 * RoomController::ResetRoom reaches ResetClear alone.
 */
#include "world/room_markers.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "ui/ui_buttons.h"
#include "world/room_controller.h"

namespace Brakkon {

void ClearOnReset::OnEnable() {
  UIResetButton::onResetButtonE.Subscribe(this, &ClearOnReset::ResetRoom);
  UIRoomButton::onRoomSelectedE.Subscribe(this, &ClearOnReset::SelectRoom);
}

// The events are static and outlive this object, so each subscription made in OnEnable is undone
// here.
void ClearOnReset::OnDisable() {
  UIResetButton::onResetButtonE.Unsubscribe(this, &ClearOnReset::ResetRoom);
  UIRoomButton::onRoomSelectedE.Unsubscribe(this, &ClearOnReset::SelectRoom);
}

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
