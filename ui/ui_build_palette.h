#pragma once
// The build interface of the build room: the build-mode toggle on the toolbar, and on the
// left the category selector (two arrows around the category's name), the palette of
// placeable templates (a picture button per template, named by its file name) and the
// button that clears the room. BuildController decides what is shown; these components
// only pass the player's presses on to it.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "world/build_palette.h"

namespace engine {
class SceneObject;
}

namespace Brakkon {

class BuildController;

/// A palette button: the category of the template it was made for, and which entry it is.
class PlaceableObjectBtn : public engine::Component {
  BRAKKON_COMPONENT(PlaceableObjectBtn)

 public:
  PlaceableObjectTypes PlaceObjectType = PlaceableObjectTypes::Furniture;
  int paletteIndex = -1;
  engine::Ref<engine::Image> _uiBase;
};

/// The category selector: the arrows step the category shown, wrapping at both ends.
class PlaceableObjectTypeUIManager : public engine::Component {
  BRAKKON_COMPONENT(PlaceableObjectTypeUIManager)

 public:
  /// The category's picture and name.
  engine::Ref<engine::Image> _currentSelectedPlaceableObject;
  engine::Ref<engine::Text> _label;
  PlaceableObjectTypes _currentHighlighted = PlaceableObjectTypes::Furniture;

  void LeftArrowPressed();
  void RightArrowPressed();
  /// Shows the current category's picture and name.
  void UpdateUI();
  /// Shows the current category's palette buttons.
  void FilterUI();
  void Start() override { UpdateUI(); }
};

namespace ui {

/// Builds the toggle and the build interface into the HUD and hands them to `controller`.
/// Nothing without a HUD.
void MakeBuildInterface(BuildController& controller);
/// Draws the picture of every palette entry into the controller's _palettePictures.
void DrawPalettePictures(BuildController& controller);
/// A palette button for entry `index` of the controller's palette, under the palette
/// container, with its picture drawn from the template.
PlaceableObjectBtn* MakePaletteButton(BuildController& controller, size_t index);
/// Puts a shown palette button at grid place `rank` (palette order among those shown).
void LayOutPaletteButton(PlaceableObjectBtn& button, size_t rank);
/// The toggle's caption for the interface shown.
void ShowToggleCaption(BuildController& controller, bool playShown);
/// Paints the picked palette button and unpaints the rest.
void PaintSelection(BuildController& controller, int selected);

}  // namespace ui

}  // namespace Brakkon
