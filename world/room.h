#pragma once
// Room: the component on the root of every room template. It carries the room's id and the
// camera placement, and when a copy of the room is switched on it becomes Room::room and
// announces the placement (onRoomCameraE), so the camera is placed before whoever switched
// the copy on carries on. Main thread only.

#include <cstdint>
#include <limits>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace Brakkon {

class Room : public engine::Component {
  BRAKKON_COMPONENT(Room)

 public:
  /// Ids the game relies on.
  static constexpr int32_t kBarRoomId = 0;
  static constexpr int32_t kGravityRoomId = 2;
  static constexpr int32_t kBuildRoomId = -1;
  /// What Id() reads while no room copy exists.
  static constexpr int32_t kNoRoomId = std::numeric_limits<int32_t>::min();

  /// The most recently switched-on room copy; empty once it has been destroyed.
  static inline engine::Ref<Room> room;
  /// A room copy has just been created: its camera position, rotation and turning limits
  /// (degrees; x up/down, y left/right).
  static inline engine::Event<engine::Vec3, engine::Quat, engine::Vec2> onRoomCameraE;

  /// In the bar room: no breakable other than a light has been reported destroyed.
  bool onlyLightsBrokenInBar = true;
  /// In the bar room: lights reported destroyed.
  int32_t lightsBrokenCount = 0;

  int32_t RoomId() const { return _roomId; }
  engine::Vec3 CameraPositioning() const { return _cameraPositioning; }
  engine::Quat CameraRotation() const { return _cameraRotation; }
  engine::Vec2 CameraClamp() const { return _cameraClamp; }

  /// The id of `room`, or kNoRoomId when there is none.
  static int32_t Id();
  /// onlyLightsBrokenInBar of `room` (true when there is none).
  static bool OnlyLightsBrokenInBar();
  /// lightsBrokenCount of `room` (0 when there is none).
  static int32_t LightsBrokenInBar();

  /// Reports a destroyed breakable; `isLight` is whether it was a light. Counts on the
  /// current room, and only while the current room is the bar room. Offered to whatever
  /// comes to count broken lights; nothing reports to it yet.
  void RoomBreakableDestroyed(bool isLight);

  /// Creation of a copy: clears the counts.
  void Awake() override;
  /// Switching a copy on: becomes `room`, announces the camera placement.
  void OnEnable() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_roomId", &Room::_roomId);
    f("_cameraPositioning", &Room::_cameraPositioning);
    f("_cameraRotation", &Room::_cameraRotation);
    f("_cameraClamp", &Room::_cameraClamp);
    f("onlyLightsBrokenInBar", &Room::onlyLightsBrokenInBar);
    f("lightsBrokenCount", &Room::lightsBrokenCount);
  }

 private:
  int32_t _roomId = 0;
  engine::Vec3 _cameraPositioning;
  engine::Quat _cameraRotation = engine::Quat::Identity();
  engine::Vec2 _cameraClamp{10.0f, 30.0f};
};

}  // namespace Brakkon
