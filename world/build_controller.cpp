/*
 * Runs build mode: it chooses the interface for the room, turns taps into placed objects, and
 * rebuilds those objects whenever the build room is spawned. Awake reads the palette, and Start
 * builds the interface from it. From then on the room reset event drives OnResetRoom, which
 * settles the interface and respawns the layout, while Update casts a ray for each tap and hands
 * the hit to PlaceAt. Both paths share `_placed`, the list of room-local poses that is also what
 * gets saved. Palette entries are referred to by their index in `_placeableObjectTemplates`, so
 * that list and the buttons must keep the same order.
 */
#include "world/build_controller.h"

#include <utility>

#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/storage/data_folder.h"
#include "ui/ui_build_palette.h"
#include "weapons/input_controller.h"
#include "world/build_placement.h"
#include "world/room.h"
#include "world/room_controller.h"

namespace Brakkon {

void BuildController::Awake() {
  _placeObjectsLoadedToUI = false;
  instance = this;
  _placeableObjectBtns.clear();
  // Read this early because Start draws the pictures from the template list.
  LoadPalette();
}

void BuildController::OnEnable() {
  RoomController::onResetRoomE.Subscribe(this, &BuildController::OnResetRoom);
}

void BuildController::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &BuildController::OnResetRoom);
}

void BuildController::OnDestroy() {
  // Cleared only if it still points here, so that a controller destroyed after another has awoken
  // does not wipe out the newer one's reference.
  if (instance.Get() == this) instance = nullptr;
}

void BuildController::Start() {
  // The HUD is built when it is first enabled, before any Start.
  ui::MakeBuildInterface(*this);
  ui::DrawPalettePictures(*this);
  if (engine::SceneObject* toggle = _buildModeToggleButton.Get()) toggle->SetActive(false);
  if (engine::SceneObject* build = _buildModeUI.Get()) build->SetActive(false);
}

// On every failure the template list stays empty. No palette buttons are made then, and
// SpawnPlaced skips each saved object as not in the palette.
void BuildController::LoadPalette() {
  _placeableObjectTemplates.clear();
  if (!engine::Resources::Exists()) return;
  const std::optional<std::string> text = engine::Resources::Get().LoadText(_paletteLocation);
  if (!text) {
    engine::Log::Error("BuildController: the palette '" + _paletteLocation + "' is missing");
    return;
  }
  auto palette = ParsePalette(*text, _paletteLocation);
  if (!palette) {
    engine::Log::Error("BuildController: " + palette.error);
    return;
  }
  _placeableObjectTemplates = std::move(palette.value);
}

BuildRoomFile BuildController::File() const {
  return BuildRoomFile(engine::DataFolder::Path() / BuildRoomFile::kFileName);
}

bool BuildController::IsBuilding() const {
  const RoomController* rooms = RoomController::instance.Get();
  // The active room and the id that Room reports must both be the build room; while they disagree,
  // taps do not build.
  return rooms && rooms->ActiveRoomId == Room::kBuildRoomId && Room::Id() == Room::kBuildRoomId &&
         !_showPlayModeUI;
}

bool BuildController::BuildingNow() {
  const BuildController* controller = instance.Get();
  return controller && controller->IsActiveAndEnabled() && controller->IsBuilding();
}

// Entering from another room, say LastActiveRoomId 3, clears `_showPlayModeUI` and opens the build
// interface. When LastActiveRoomId is the build room already, the flag is left alone, which is how
// the choice made in OnToggleBuildMode outlasts the reset it triggers. Outside the build room the
// flag is always put back to true.
void BuildController::OnResetRoom() {
  const RoomController* rooms = RoomController::instance.Get();
  if (!rooms) return;
  const bool inBuildRoom = rooms->ActiveRoomId == Room::kBuildRoomId;
  if (engine::SceneObject* toggle = _buildModeToggleButton.Get()) toggle->SetActive(inBuildRoom);
  if (!inBuildRoom)
    _showPlayModeUI = true;
  else if (rooms->LastActiveRoomId != Room::kBuildRoomId)
    _showPlayModeUI = false;  // just entered from another room: the build interface opens
  if (!inBuildRoom || _showPlayModeUI) {
    ShowInterface(true);
  } else {
    ShowInterface(false);
    if (!_placeObjectsLoadedToUI) {
      LoadPlaceObjectsToUI();
      _placeObjectsLoadedToUI = true;
    }
  }
  if (inBuildRoom) {
    // Must precede the respawn: on the first visit `_placed` is empty until the file has been
    // read.
    EnsureLoaded();
    RespawnPlaced();
  }
}

void BuildController::ShowInterface(bool play) {
  if (engine::SceneObject* build = _buildModeUI.Get()) build->SetActive(!play);
  if (engine::SceneObject* playUi = _playModeUI.Get()) playUi->SetActive(play);
  ui::ShowToggleCaption(*this, play);
}

void BuildController::OnToggleBuildMode() {
  // Flipped before the reset, because OnResetRoom reads the flag to choose the interface. The
  // event logs the inverse, as "on" means build mode.
  _showPlayModeUI = !_showPlayModeUI;
  engine::EventLog::Write("build_mode", {{"on", !_showPlayModeUI}});
  if (RoomController* rooms = RoomController::instance.Get()) rooms->ResetRoom();
}

void BuildController::LoadPlaceObjectsToUI() {
  _placeableObjectBtns.clear();
  for (size_t i = 0; i < _placeableObjectTemplates.size(); ++i)
    _placeableObjectBtns.emplace_back(ui::MakePaletteButton(*this, i));
  FilterUIPlaceableObjectType(PlaceableObjectTypes::Furniture);
}

void BuildController::FilterUIPlaceableObjectType(PlaceableObjectTypes type) {
  // A pick whose button is no longer shown is put down: taps should not place something the
  // player cannot see picked.
  if (_selected >= 0 && _placeableObjectTemplates[static_cast<size_t>(_selected)].category != type)
    SelectPlaceable(-1);
  // Counts shown buttons only, so the layout has no gaps: if entries 0, 3 and 5 match the
  // category, they get ranks 0, 1 and 2.
  size_t rank = 0;
  for (const engine::Ref<PlaceableObjectBtn>& button : _placeableObjectBtns) {
    PlaceableObjectBtn* b = button.Get();
    if (!b) continue;
    const bool shown = b->PlaceObjectType == type;
    b->GetSceneObject().SetActive(shown);
    if (shown) ui::LayOutPaletteButton(*b, rank++);
  }
}

void BuildController::SelectPlaceable(int index) {
  const bool valid = index >= 0 && static_cast<size_t>(index) < _placeableObjectTemplates.size();
  // Keeps `_selected` at either -1 or a valid index. With 2 picked, passing 2 again gives -1 and
  // passing 4 gives 4; an index out of range gives -1.
  _selected = valid && index != _selected ? index : -1;
  ui::PaintSelection(*this, _selected);
}

bool BuildController::PlaceAt(const engine::RaycastHit& hit) {
  if (_selected < 0 || static_cast<size_t>(_selected) >= _placeableObjectTemplates.size())
    return false;
  RoomController* rooms = RoomController::instance.Get();
  engine::SceneObject* room = rooms ? rooms->SpawnedActiveRoom() : nullptr;
  if (!room || hit.Empty()) return false;
  const PlaceableObject& entry = _placeableObjectTemplates[static_cast<size_t>(_selected)];
  // Checked before anything is created, so a full room costs no instantiation.
  if (_placed.size() >= kMaxPlacedObjects) {
    engine::Log::Warning("Build room: it holds " + std::to_string(kMaxPlacedObjects) +
                         " objects already; '" + entry.name + "' was not placed");
    return false;
  }
  engine::SceneObject* tmpl = engine::Resources::Get().LoadTemplateOrLog(entry.templatePath);
  if (!tmpl) return false;
  // Created upright at the spot, then moved clear of what is there.
  const engine::Vec3 at = hit.point;
  const engine::Quat upright = room->GetTransform().GetRotation();
  engine::InstantiateOptions options;
  options.parent = room;
  options.keepName = true;
  options.position = &at;
  options.rotation = &upright;
  engine::SceneObject* copy = GetEngine().Instantiate(*tmpl, options);
  if (!copy) return false;
  if (!PlaceOnSurface(*copy, hit)) {
    engine::Log::Warning("Build room: no room for '" + entry.name + "' there");
    // Destruction is queued, not immediate, so the rejected copy is switched off to keep it from
    // being seen or hit for the rest of the frame.
    copy->SetActive(false);
    GetEngine().Destroy(*copy);
    return false;
  }
  const engine::Transform& roomTransform = room->GetTransform();
  PlacedObject placed;
  placed.templatePath = entry.templatePath;
  // Read back from the copy because PlaceOnSurface may have moved it. The position is converted to
  // room space, and the local angles are relative to the room already since the room is the copy's
  // parent; SpawnPlaced reverses both.
  placed.position = roomTransform.InverseTransformPoint(copy->GetTransform().GetPosition());
  placed.rotation = copy->GetTransform().GetLocalEulerAngles();
  _placed.push_back(placed);
  // A placed dummy counts among the room's dummies (the earthquake reads them).
  rooms->GetCharacters();
  engine::EventLog::Write("object_placed", {{"template", entry.name},
                                            {"position", copy->GetTransform().GetPosition()}});
  Save();
  // Also the answer when saving failed, since the object does stand in the room. The pick is kept,
  // so further taps place more copies.
  return true;
}

void BuildController::ClearBuildRoom() {
  // Emptied before the reset below, whose respawn would otherwise put everything back.
  _placed.clear();
  // Keeps EnsureLoaded from reading the old layout back in, even if removing the file fails.
  _loaded = true;  // nothing left to read
  if (engine::Status removed = File().Remove(); !removed)
    engine::Log::Error("Build room: " + removed.error);
  else
    engine::EventLog::Write("build_room_saved", {{"count", 0}});
  RoomController* rooms = RoomController::instance.Get();
  if (rooms && rooms->ActiveRoomId == Room::kBuildRoomId) rooms->ResetRoom();
}

void BuildController::EnsureLoaded() {
  if (_loaded) return;
  // Set whether or not the read yields anything. From here on `_placed` is the current layout, and
  // a second read would drop placements whose save had failed.
  _loaded = true;
  _placed = File().Load();
}

engine::SceneObject* BuildController::SpawnPlaced(const PlacedObject& placed,
                                                  engine::SceneObject& room) {
  // Only palette templates: the file is the player's to edit, and naming a room or a
  // weapon there must not put one into the build room.
  const PlaceableObject* entry = FindPlaceable(_placeableObjectTemplates, placed.templatePath);
  engine::Loaded<engine::SceneObject*> tmpl =
      entry ? engine::Resources::Get().LoadTemplate(placed.templatePath)
            : engine::Loaded<engine::SceneObject*>(engine::Fail("not in the palette"));
  if (!tmpl) {
    // The insert reports true only for a path not seen before, so twenty copies of one missing
    // template give a single warning.
    if (_reportedMissing.insert(placed.templatePath).second)
      engine::Log::Warning("Build room: '" + placed.templatePath +
                           (entry ? "' no longer exists (" + tmpl.error + ")"
                                  : std::string("' is not a placeable template")) +
                           "; it is skipped");
    return nullptr;
  }
  const engine::Transform& roomTransform = room.GetTransform();
  const engine::Vec3 position = roomTransform.TransformPoint(placed.position);
  // The room's rotation goes on the left because the saved angles are room-local: a room turned 90
  // degrees about y and a saved 30 give 120.
  const engine::Quat rotation = roomTransform.GetRotation() * engine::Quat::Euler(placed.rotation);
  engine::InstantiateOptions options;
  options.parent = &room;
  options.keepName = true;
  options.position = &position;
  options.rotation = &rotation;
  return GetEngine().Instantiate(*tmpl.value, options);
}

void BuildController::RespawnPlaced() {
  RoomController* rooms = RoomController::instance.Get();
  engine::SceneObject* room = rooms ? rooms->SpawnedActiveRoom() : nullptr;
  if (!room) return;
  int64_t count = 0;
  // Entries that cannot be spawned stay in `_placed`, so the next save writes them out again;
  // `count` covers only those that came back.
  for (const PlacedObject& placed : _placed)
    if (SpawnPlaced(placed, *room)) ++count;
  // Lets physics queries made right after the spawn find the objects at their new poses.
  engine::Physics::SyncTransforms();
  engine::EventLog::Write("build_room_loaded", {{"count", count}});
}

void BuildController::Save() {
  if (engine::Status saved = File().Save(_placed); !saved) {
    // The room keeps what was placed; the file keeps the last layout that was saved.
    engine::Log::Error("Build room: saving failed: " + saved.error);
    return;
  }
  engine::EventLog::Write("build_room_saved", {{"count", static_cast<int64_t>(_placed.size())}});
}

void BuildController::Update() {
  if (!IsBuilding() || _selected < 0) return;
  const engine::Input& input = GetEngine().GetInput();
  // Acts on release, and ignores one over the interface, so that tapping a palette button does not
  // also place an object behind it.
  if (!input.PointerUp() || InputController::IsPointerOverInterface()) return;
  const engine::Camera* camera = engine::Camera::Main();
  if (!camera) return;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(input.PointerPosition()), hit)) return;
  (void)PlaceAt(hit);
}

}  // namespace Brakkon
