#pragma once
// RoomController: owns the spawned room, the one live copy of the active room's template.
// It creates the default room when it is created, and on a reset (or a room change, which
// is a reset to another room) it silences the mixer mood, clears pooled effects and weapons
// in flight, throws the spawned room away, creates a fresh copy and announces the reset
// (onResetRoomE) so that everything outside the room can return to its starting state.
// Nothing inside a room is reset field by field: the new copy starts as its template.
//
// So that a reset fits in a frame, the next copy of the active room is prepared ahead, a
// slice each frame from the frame after a room is created (engine::StagedCopy: outside every
// scene, its components' own set-up done, its dummies found, the collision shapes of its
// meshes built); a reset switches it on. A
// reset that comes before it is ready finishes it in the frame. A room change throws it
// away and prepares the new room's. One prepared copy at a time, of the current room only.
// Once the room window opens, the templates of the rooms it offers are read ahead, one a
// frame, so that entering a room for the first time does not read its files in that frame.
//
// One controller lives in the room scene, outside the spawned room. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/staged_copy.h"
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

  /// Frames a copy takes to prepare (its work spread evenly over them), and the least work
  /// of a frame (units of engine::StagedCopy).
  static constexpr size_t kPrepareFrames = 12;
  static constexpr size_t kLeastUnitsPerFrame = 64;
  /// The next copy of the active room, made ahead; nullptr while none is under way.
  const engine::StagedCopy* PreparedRoom() const { return _prepared.get(); }
  /// Whether the next reset only switches on a copy made ahead.
  bool PreparedRoomReady() const;

  /// Creation: becomes `instance`, creates the default room.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  /// Prepares the next copy, a slice a frame.
  void Update() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_defaultRoom", &RoomController::_defaultRoom);
    f("ActiveRoomId", &RoomController::ActiveRoomId);
    f("LastActiveRoomId", &RoomController::LastActiveRoomId);
  }

 private:
  /// The template a room names, or nullptr after logging why it cannot be used.
  engine::SceneObject* RoomTemplate(const RoomData& room) const;
  /// A live copy of a room template, as a root of the active scene: the prepared copy when
  /// it is of this template (finished first if need be), else one made now. Fills
  /// roomCharacters with its dummies and the rest of the scene's.
  engine::SceneObject* SpawnRoom(const engine::SceneObject& roomTemplate);
  /// While the room window is open, reads the next room it offers (templates stay loaded).
  void ReadRoomsAhead();
  /// Does up to `units` of the prepared copy's work; finds its dummies once it is complete.
  void StepPrepared(size_t units);
  /// Starts preparing the next copy of `roomTemplate`; its first slice is next frame's.
  void PrepareNext(const engine::SceneObject& roomTemplate);
  /// roomCharacters after a room has been switched on: the dummies found in the prepared
  /// copy, those placed in it since it was switched on, and the scene's others.
  void CollectCharacters();
  /// Appends the dummies of `object`'s tree, active or not, in hierarchy order.
  void FindCharacters(const engine::SceneObject& object, std::vector<Character*>& out);

  /// Switches a replaced room off at once and destroys it at the end of the frame (its
  /// memory freed in slices over the next frames: engine::Engine::DestroyInSlices).
  void RetireRoom(engine::SceneObject& old);

  /// The room that a reset re-creates.
  RoomData _activeRoom;
  /// The room spawned when the scene starts (scene data).
  RoomData _defaultRoom{"Rooms/Default"};
  /// The live copy.
  engine::Ref<engine::SceneObject> _spawnedActiveRoom;
  /// The copy the last reset replaced, until its destruction takes effect.
  engine::Ref<engine::SceneObject> _retiredRoom;
  /// The next copy of the active room, while it is prepared and until it is used.
  std::unique_ptr<engine::StagedCopy> _prepared;
  /// The first frame that may work on it (the one after the copy before it was made).
  uint64_t _prepareFrom = 0;
  /// Its dummies, found once it was complete; and whether they were.
  std::vector<engine::Ref<Character>> _preparedCharacters;
  bool _preparedCharactersFound = false;
  /// Whether the collision shapes of its meshes were built (its last slice).
  bool _preparedShapes = false;
  /// Of the live copy: its dummies as prepared, and its root's children at that time (a
  /// reset's listeners may add more, e.g. the build room's placed objects).
  std::vector<engine::Ref<Character>> _spawnedCharacters;
  size_t _spawnedChildren = 0;
  /// Whether the live copy was ready when it was switched on (room_reset's `prepared`).
  bool _spawnedPrepared = false;
  /// The rooms the room window offers, found when it first opens, and the next to read.
  std::vector<RoomData> _roomsToRead;
  size_t _nextRoomToRead = 0;
  bool _roomsFound = false;
  /// Whether components of a type are dummies (FindCharacters), by type.
  std::unordered_map<const engine::TypeInfo*, bool> _characterTypes;
  /// Frame and room of the last reset, to merge further requests in that frame.
  uint64_t _resetFrame = UINT64_MAX;
  std::string _resetRoom;
};

}  // namespace Brakkon
