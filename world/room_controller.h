#pragma once
// RoomController: owns the spawned room, the one live copy of the active room's template.
// It creates the default room when it is created, and on a reset (or a room change, which
// is a reset to another room) it silences the mixer mood, clears pooled effects and weapons
// in flight, throws the spawned room away, creates a fresh copy and announces the reset
// (onResetRoomE) so that everything outside the room can return to its starting state.
// Nothing inside a room is reset field by field: the new copy starts as its template.
//
// One controller lives in the room scene, outside the spawned room. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "world/room_data.h"

namespace engine {
class SceneObject;
}

namespace Brakkon {

class Room;
class Character;

class RoomController : public engine::Component {
  BRAKKON_COMPONENT(RoomController)

 public:
  /// The scene's controller, set when it is created; empty once it has been destroyed.
  static inline engine::Ref<RoomController> instance;
  /// Raised by ResetRoom once the new room copy exists and the camera has been placed; the
  /// old copy is switched off and still exists until the end of the frame, the weapons are
  /// gone, OxygenRemoved still holds its old value and roomCharacters has not been
  /// refreshed yet.
  static inline engine::Event<> onResetRoomE;
  /// True after the space window has shattered; false at creation and after every reset.
  static inline bool OxygenRemoved = false;

  /// Id of the spawned room; set on every reset (not at creation).
  int32_t ActiveRoomId = 0;
  /// Id of the room the last reset replaced.
  int32_t LastActiveRoomId = 0;
  /// The dummies found after the room was created or reset (the replaced room's left out).
  std::vector<engine::Ref<Character>> roomCharacters;

  /// Re-creates the active room (a second call in the same frame for the same room is
  /// merged with the first and does nothing), in this order: default mixer mood, every pooled
  /// object deactivated, every weapon instance removed, LastActiveRoomId, the spawned room
  /// destroyed (at the end of the frame), a fresh copy created, ActiveRoomId, onResetRoomE,
  /// GetCharacters, OxygenRemoved cleared. A room whose template cannot be loaded, or has no
  /// Room on its root, is refused with a log line and changes nothing.
  void ResetRoom();
  /// A room change: makes `room` the active room and resets to it.
  void SetActiveRoom(const RoomData& room);
  /// The Room of the spawned room, or nullptr when no room could be created.
  Room* GetActiveRoom() const;
  /// The live copy.
  engine::SceneObject* SpawnedActiveRoom() const { return _spawnedActiveRoom.Get(); }
  /// The room a reset re-creates, and the one spawned at start.
  const RoomData& ActiveRoom() const { return _activeRoom; }
  const RoomData& DefaultRoom() const { return _defaultRoom; }
  /// Refreshes roomCharacters with every Character that exists, active or not.
  void GetCharacters();

  /// Creation: becomes `instance`, creates the default room.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_defaultRoom", &RoomController::_defaultRoom);
    f("ActiveRoomId", &RoomController::ActiveRoomId);
    f("LastActiveRoomId", &RoomController::LastActiveRoomId);
  }

 private:
  /// The template a room names, or nullptr after logging why it cannot be used.
  engine::SceneObject* RoomTemplate(const RoomData& room) const;
  /// A live copy of a room template, as a root of the active scene.
  engine::SceneObject* SpawnRoom(const engine::SceneObject& roomTemplate);

  /// Switches a replaced room off at once and destroys it at the end of the frame.
  void RetireRoom(engine::SceneObject& old);

  /// The room that a reset re-creates.
  RoomData _activeRoom;
  /// The room spawned when the scene starts (scene data).
  RoomData _defaultRoom{"Rooms/Default"};
  /// The live copy.
  engine::Ref<engine::SceneObject> _spawnedActiveRoom;
  /// The copy the last reset replaced, until its destruction takes effect.
  engine::Ref<engine::SceneObject> _retiredRoom;
  /// Frame and room of the last reset, to merge further requests in that frame.
  uint64_t _resetFrame = UINT64_MAX;
  std::string _resetRoom;
};

}  // namespace Brakkon
