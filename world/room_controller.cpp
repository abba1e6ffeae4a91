#include "world/room_controller.h"

#include <algorithm>
#include <vector>

#include "characters/character.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/prepared_shapes.h"
#include "services/audio_controller.h"
#include "services/object_pool_manager.h"
#include "ui/fade_transition.h"
#include "ui/game_ui.h"
#include "ui/ui_buttons.h"
#include "weapons/weapon_controller.h"
#include "world/room.h"

namespace Brakkon {

void RoomController::Awake() {
  instance = this;
  OxygenRemoved = false;
  // The scene fades in from black (without the fade the room is shown at once).
  if (FadeTransition* fade = FadeTransition::Instance.Get()) fade->StartFade();
  engine::SceneObject* roomTemplate = RoomTemplate(_defaultRoom);
  if (roomTemplate) _spawnedActiveRoom = SpawnRoom(*roomTemplate);
  _activeRoom = _defaultRoom;
  if (roomTemplate) {
    CollectCharacters();
    PrepareNext(*roomTemplate);
  } else {
    GetCharacters();
  }
}

void RoomController::OnEnable() {
  UIResetButton::onResetButtonE.Subscribe(this, &RoomController::ResetRoom);
  UIRoomButton::onRoomSelectedE.Subscribe(this, &RoomController::SetActiveRoom);
}

void RoomController::OnDisable() {
  UIResetButton::onResetButtonE.Unsubscribe(this, &RoomController::ResetRoom);
  UIRoomButton::onRoomSelectedE.Unsubscribe(this, &RoomController::SetActiveRoom);
}

void RoomController::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
  // The prepared copy is in no scene: nothing else would take it down.
  _prepared.reset();
  engine::physics::DropPreparedShapes();
}

void RoomController::Update() {
  ReadRoomsAhead();
  engine::StagedCopy* prepared = _prepared.get();
  if (!prepared || _preparedShapes) return;
  if (GetEngine().GetClock().FrameCount() < _prepareFrom) return;
  // Work units, never time, so that a run replays exactly.
  if (prepared->TotalUnits() == 0) static_cast<void>(prepared->Step(0));
  StepPrepared(std::max(kLeastUnitsPerFrame, prepared->TotalUnits() / kPrepareFrames + 1));
}

void RoomController::StepPrepared(size_t units) {
  engine::StagedCopy* prepared = _prepared.get();
  if (!prepared) return;
  if (_preparedCharactersFound) {
    // The last slice, in a frame of its own: the collision shapes of its meshes.
    if (!_preparedShapes) {
      if (const engine::SceneObject* root = prepared->Root())
        engine::physics::PrepareMeshShapes(*root);
      _preparedShapes = true;
    }
    return;
  }
  if (!prepared->Step(units)) return;
  _preparedCharacters.clear();
  std::vector<Character*> found;
  if (const engine::SceneObject* root = prepared->Root())
    root->GetComponentsInChildren(found, true);
  for (Character* c : found)
    _preparedCharacters.emplace_back(c);
  _preparedCharactersFound = true;
}

void RoomController::ReadRoomsAhead() {
  if (_roomsFound && _nextRoomToRead >= _roomsToRead.size()) return;
  const GameUI* hud = GameUI::instance.Get();
  if (!hud || hud->UIIndex() != GameUI::kRoomWindow || !engine::Resources::Exists()) return;
  if (!_roomsFound) {
    _roomsFound = true;
    std::vector<UIRoomButton*> buttons;
    GetEngine().FindObjectsOfType(buttons, true);
    for (const UIRoomButton* b : buttons)
      _roomsToRead.push_back(b->Room);
    return;
  }
  // A room that cannot be read is left for its selection to report.
  static_cast<void>(
      engine::Resources::Get().LoadTemplate(_roomsToRead[_nextRoomToRead++].ResourcesLocation));
}

bool RoomController::PreparedRoomReady() const {
  return _prepared && _preparedCharactersFound && _preparedShapes;
}

void RoomController::PrepareNext(const engine::SceneObject& roomTemplate) {
  _prepared = std::make_unique<engine::StagedCopy>(GetEngine(), roomTemplate, true);
  _prepareFrom = GetEngine().GetClock().FrameCount() + 1;
  _preparedCharacters.clear();
  _preparedCharactersFound = false;
  _preparedShapes = false;
}

engine::SceneObject* RoomController::RoomTemplate(const RoomData& room) const {
  if (!engine::Resources::Exists()) {
    engine::Log::Error("RoomController: no content is loaded; room '" + room.ResourcesLocation +
                       "' cannot be created");
    return nullptr;
  }
  engine::Loaded<engine::SceneObject*> loaded =
      engine::Resources::Get().LoadTemplate(room.ResourcesLocation);
  if (!loaded) {
    engine::Log::Error("RoomController: room '" + room.ResourcesLocation +
                       "' cannot be loaded: " + loaded.error);
    return nullptr;
  }
  if (!loaded.value->GetComponent<Room>()) {
    engine::Log::Error("RoomController: room '" + room.ResourcesLocation +
                       "' has no Room component on its root object");
    return nullptr;
  }
  return loaded.value;
}

engine::SceneObject* RoomController::SpawnRoom(const engine::SceneObject& roomTemplate) {
  // A root of the active scene, named like its template; its Room announces the camera
  // placement as it is switched on.
  if (_prepared && &_prepared->Original() != &roomTemplate) {
    _prepared.reset();
    engine::physics::DropPreparedShapes();
  }
  if (!_prepared) PrepareNext(roomTemplate);
  _spawnedPrepared = PreparedRoomReady();
  if (!_preparedCharactersFound) {
    // Not ready: finished now, in this frame.
    StepPrepared(static_cast<size_t>(-1));
  }
  _spawnedCharacters = std::move(_preparedCharacters);
  _preparedCharacters.clear();
  std::unique_ptr<engine::StagedCopy> prepared = std::move(_prepared);
  _preparedCharactersFound = false;
  engine::SceneObject* copy = prepared->Place();
  _spawnedChildren = copy ? copy->GetTransform().GetChildCount() : 0;
  if (copy) {
    const Room* room = copy->GetComponent<Room>();
    engine::EventLog::Write("room_spawned", {{"room", copy->GetName()},
                                             {"id", room ? room->RoomId() : Room::kNoRoomId}});
  }
  return copy;
}

void RoomController::ResetRoom() {
  // A second request in one frame is the same reset: the room is fresh already, and each
  // further copy would stay in memory until the end of the frame.
  const uint64_t frame = GetEngine().GetClock().FrameCount();
  if (_resetFrame == frame && _resetRoom == _activeRoom.ResourcesLocation) return;
  // Refuse a room that cannot be created before anything is torn down, so that a broken
  // room file leaves the current room playable.
  engine::SceneObject* roomTemplate = RoomTemplate(_activeRoom);
  if (!roomTemplate) return;

  // 1. The standard mixer mood.
  if (AudioController* audio = AudioController::Controller.Get()) audio->SetDefaultSound();
  // 2. Every pooled effect and bullet disappears, in use or not.
  if (ObjectPoolManager::instanceExists()) ObjectPoolManager::instance->DeactivateAll();
  // 3. Every weapon instance is destroyed.
  if (WeaponController* weapons = WeaponController::Instance.Get()) weapons->RemoveAllWeapons();
  // 4. The id of the room being replaced.
  if (const Room* old = GetActiveRoom()) LastActiveRoomId = old->RoomId();
  // 5. The old copy stops acting now (no contact, trigger, routine or event of it reaches
  // the fresh room, and the physics steps of this frame see only the fresh one); its
  // objects are destroyed at the end of the frame and freed over the next few.
  if (engine::SceneObject* old = _spawnedActiveRoom.Get()) RetireRoom(*old);
  // 6. A fresh copy (the one prepared ahead when there is one), which places the camera
  // as it is switched on.
  _spawnedActiveRoom = SpawnRoom(*roomTemplate);
  _resetFrame = frame;
  _resetRoom = _activeRoom.ResourcesLocation;
  // 7.
  if (const Room* fresh = GetActiveRoom()) ActiveRoomId = fresh->RoomId();
  engine::EventLog::Write("room_reset", {{"room", _activeRoom.ResourcesLocation},
                                         {"id", ActiveRoomId},
                                         {"last", LastActiveRoomId},
                                         {"prepared", _spawnedPrepared}});
  // 8.
  onResetRoomE.Raise();
  // 9.
  CollectCharacters();
  // 10.
  OxygenRemoved = false;
  // The copy the next reset switches on.
  PrepareNext(*roomTemplate);
}

void RoomController::RetireRoom(engine::SceneObject& old) {
  _retiredRoom = &old;
  // Switched off as one tree: its bodies leave the physics world together instead of each
  // one searching the world's pairs.
  auto switchOff = [&old] { old.SetActive(false); };
  if (engine::PhysicsSystem* physics = engine::PhysicsSystem::Current())
    physics->RemoveTree(old, switchOff);
  else
    switchOff();
  // Gone for the game at the end of the frame; its memory is freed over the frames after.
  GetEngine().DestroyInSlices(old);
}

void RoomController::SetActiveRoom(const RoomData& room) {
  // A copy first: `room` may be a field of whoever raised the room change.
  const RoomData previous = _activeRoom;
  _activeRoom = room;
  if (!RoomTemplate(_activeRoom)) {
    // Refused: keep re-creating the room that is there.
    _activeRoom = previous;
    return;
  }
  ResetRoom();
  OxygenRemoved = false;
}

Room* RoomController::GetActiveRoom() const {
  engine::SceneObject* spawned = _spawnedActiveRoom.Get();
  return spawned ? spawned->GetComponent<Room>() : nullptr;
}

void RoomController::FindCharacters(const engine::SceneObject& object,
                                    std::vector<Character*>& out) {
  // What GetComponentsInChildren(out, true) finds, in its order. Its dynamic_cast of every
  // component is slow (the interface alone has a thousand): the answer is kept per type.
  for (const auto& c : object.Components()) {
    if (c->IsDestroyQueued()) continue;
    const engine::TypeInfo* type = &c->GetType();
    auto known = _characterTypes.find(type);
    if (known == _characterTypes.end())
      known = _characterTypes.emplace(type, dynamic_cast<Character*>(c.get()) != nullptr).first;
    if (known->second) out.push_back(dynamic_cast<Character*>(c.get()));
  }
  for (const engine::Transform* child : object.GetTransform().Children())
    FindCharacters(child->GetSceneObject(), out);
}

void RoomController::CollectCharacters() {
  roomCharacters.clear();
  const engine::SceneObject* retired = _retiredRoom.Get();
  const engine::SceneObject* spawned = _spawnedActiveRoom.Get();
  std::vector<Character*> found;
  // The scene's roots in order, as GetCharacters walks them; the live copy's dummies were
  // found while it was prepared, and the copy a reset has just switched off is gone.
  engine::SceneManager& scenes = GetEngine().GetScenes();
  for (engine::Scene* scene : {&scenes.GetActiveScene(), &scenes.GetPersistentScene()}) {
    for (engine::SceneObject* root : scene->RootObjects()) {
      if (root == retired) continue;
      if (root != spawned) {
        FindCharacters(*root, found);
        continue;
      }
      for (Character* c : found)
        roomCharacters.emplace_back(c);
      found.clear();
      for (const engine::Ref<Character>& c : _spawnedCharacters)
        if (c) roomCharacters.push_back(c);
      engine::Transform& t = root->GetTransform();
      for (int i = static_cast<int>(_spawnedChildren); i < t.GetChildCount(); ++i)
        FindCharacters(t.GetChild(i)->GetSceneObject(), found);
    }
  }
  for (Character* c : found)
    roomCharacters.emplace_back(c);
}

void RoomController::GetCharacters() {
  // Kept as handles so that the old room's dummies read empty once their destruction has
  // taken effect.
  roomCharacters.clear();
  std::vector<Character*> found;
  const engine::SceneObject* retired = _retiredRoom.Get();
  // The room a reset has just switched off is gone for the game: not walked at all.
  engine::SceneManager& scenes = GetEngine().GetScenes();
  for (engine::Scene* scene : {&scenes.GetActiveScene(), &scenes.GetPersistentScene()})
    for (engine::SceneObject* root : scene->RootObjects())
      if (root != retired) FindCharacters(*root, found);
  for (Character* c : found)
    roomCharacters.emplace_back(c);
}

}  // namespace Brakkon
