#pragma once
// BuildController: build mode, which belongs to the build room (room id -1). After every
// room spawn it shows either the play interface (the weapon panel) or the build interface
// (the palette of placeable templates, filtered by category), shows the build-mode toggle
// only in the build room, and puts the player's placed objects back into a fresh copy of
// the build room. With a palette entry picked and the build interface shown, a tap on a
// surface places a copy of that template there (world/build_placement.h) instead of firing.
//
// The layout the player builds is kept in the data folder (services/build_room_file.h): read
// the first time the build room is spawned in a run, written after every placement and
// clear. It survives resets, leaving the room and coming back, and restarts.
//
// Events: build_mode (on), object_placed (template, position), build_room_saved (count),
// build_room_loaded (count: the objects put back into the build room as it is spawned).
//
// One controller lives in the room scene (static `instance`). Main thread only.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "services/build_room_file.h"
#include "world/build_palette.h"

namespace engine {
struct RaycastHit;
}

namespace Brakkon {

class PlaceableObjectBtn;
class PlaceableObjectTypeUIManager;

class BuildController : public engine::Component {
  BRAKKON_COMPONENT(BuildController)

 public:
  static inline engine::Ref<BuildController> instance;

  /// In the build room: whether the play interface is shown instead of the build interface.
  bool _showPlayModeUI = true;
  /// The two interface roots; exactly one is shown after each room spawn.
  engine::Ref<engine::SceneObject> _playModeUI, _buildModeUI;
  /// The toggle between them, shown in the build room only, and its caption.
  engine::Ref<engine::SceneObject> _buildModeToggleButton;
  engine::Ref<engine::Text> _buildModeCaption;
  /// Where the palette buttons go.
  engine::Ref<engine::SceneObject> _placeObjectButtonsParent;
  /// The category selector.
  engine::Ref<PlaceableObjectTypeUIManager> _typeSelector;
  bool _placeObjectsLoadedToUI = false;
  /// The placeable templates in palette order (from `_paletteLocation`).
  std::vector<PlaceableObject> _placeableObjectTemplates;
  /// The palette pictures, in the same order (drawn while the scene starts, so that opening
  /// the palette for the first time does not stall a frame).
  std::vector<engine::SpritePtr> _palettePictures;
  /// The palette buttons, in the same order.
  std::vector<engine::Ref<PlaceableObjectBtn>> _placeableObjectBtns;
  /// The palette list (content resource path).
  std::string _paletteLocation = "UI/BuildPalette";

  template <class F>
  static void DeclareFields(F& f) {
    f("_paletteLocation", &BuildController::_paletteLocation);
  }

  /// After every room spawn (RoomController::onResetRoomE): the interface for the room, and
  /// in the build room the placed objects put back.
  void OnResetRoom();
  /// The toggle: flips the interface and re-spawns the build room.
  void OnToggleBuildMode();
  /// Shows the palette buttons of one category only, laid out in palette order.
  void FilterUIPlaceableObjectType(PlaceableObjectTypes type);
  /// Makes the palette buttons (once).
  void LoadPlaceObjectsToUI();
  /// Picks the palette entry to place (its index in the palette); picking it again, or -1,
  /// puts it down.
  void SelectPlaceable(int index);
  int SelectedPlaceable() const { return _selected; }
  /// Empties the build room and its saved file.
  void ClearBuildRoom();

  /// The build interface is shown in the build room: taps place instead of firing.
  bool IsBuilding() const;
  /// True when the scene's controller is building (the weapons hold fire).
  static bool BuildingNow();
  /// Places a copy of the picked template on the surface `hit`; false (logged) when nothing
  /// is picked, the room is full, or there is no room for it there.
  bool PlaceAt(const engine::RaycastHit& hit);
  /// What the player has placed, as saved (room-local poses).
  const std::vector<PlacedObject>& Placed() const { return _placed; }
  /// The save file in the data folder in use now.
  BuildRoomFile File() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Start() override;
  void Update() override;

 private:
  void ShowInterface(bool play);
  void LoadPalette();
  /// Reads the save file the first time the build room is spawned in this run.
  void EnsureLoaded();
  /// Puts every placed object into the spawned build room.
  void RespawnPlaced();
  engine::SceneObject* SpawnPlaced(const PlacedObject& placed, engine::SceneObject& room);
  void Save();
  void HighlightSelection();

  std::vector<PlacedObject> _placed;
  bool _loaded = false;
  int _selected = -1;
  /// Templates already reported missing in this run (each is named once).
  std::set<std::string> _reportedMissing;
};

}  // namespace Brakkon
