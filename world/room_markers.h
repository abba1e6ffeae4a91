#pragma once
// Markers that make an object outside the spawned room disappear on a reset:
//   ClearOnReset  destroys its object when the reset button or a room button is pressed;
//   ResetClear    destroys its object when RoomController announces a reset (onResetRoomE).
// Objects inside the spawned room need neither: they go with the room.

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace Brakkon {

struct RoomData;

class ClearOnReset : public engine::Component {
  BRAKKON_COMPONENT(ClearOnReset)

 public:
  /// Handler of the reset button: destroys this object (at the end of the frame).
  void ResetRoom();
  /// Handler of the room buttons: destroys this object; `room` is not used.
  void SelectRoom(const RoomData& room);

  void OnEnable() override;
  void OnDisable() override;

  template <class F>
  static void DeclareFields(F&) {}
};

class ResetClear : public engine::Component {
  BRAKKON_COMPONENT(ResetClear)

 public:
  /// Handler of RoomController::onResetRoomE: destroys this object (at the end of the frame).
  void ClearObject();

  void OnEnable() override;
  void OnDisable() override;

  template <class F>
  static void DeclareFields(F&) {}
};

}  // namespace Brakkon
