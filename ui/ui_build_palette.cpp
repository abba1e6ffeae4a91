/*
 * Creates the build interface beside the HUD's panels and stores its parts in BuildController,
 * where the other functions find them again. MakeBuildInterface has to come first, since palette
 * buttons need the container it makes; DrawPalettePictures fills a picture list that the buttons
 * then read by template index. The arrows change the highlighted category, which refreshes the
 * selector and asks the controller to filter the buttons. Layout, toggle caption and selection
 * colour are separate steps that work on elements already made.
 */
#include "ui/ui_build_palette.h"

#include <string>

#include "engine/content/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "services/localisation_controller.h"
#include "ui/game_ui.h"
#include "ui/hud_windows.h"
#include "ui/ui_build_pictures.h"
#include "ui/ui_button.h"
#include "ui/ui_factory.h"
#include "ui/ui_hide_elements.h"
#include "world/build_controller.h"

namespace Brakkon {

namespace {

using ui::Place;

// Together with the gap this gives a toolbar step of 116 + 14 = 130, so the toggle under six tools
// sits at y -780.
constexpr float kToolButton = 116;
constexpr float kToolGap = 14;
constexpr int kColumns = 5;
constexpr float kCell = 116;
constexpr float kCellGap = 8;
constexpr float kHeader = 120;
// One more gap than there are columns, so that both edges get one: 5 * 116 + 6 * 8 = 628.
constexpr float kPanelWidth = kColumns * kCell + (kColumns + 1) * kCellGap;
constexpr float kPanelHeight = 910;

/// The category's picture in the selector: its first template's palette picture.
engine::SpritePtr CategoryPicture(const BuildController& controller, PlaceableObjectTypes type) {
  // The picture is read off a button that already exists, through the child that MakePaletteButton
  // names "Picture"; the two names must stay the same. A category with no button yet falls through
  // to the ring.
  for (const engine::Ref<PlaceableObjectBtn>& b : controller._placeableObjectBtns)
    if (b && b->PlaceObjectType == type)
      if (engine::SceneObject* icon = b->GetSceneObject().Find("Picture"))
        if (auto* image = icon->GetComponent<engine::Image>()) return image->sprite;
  return engine::Sprites::Find("Ring");
}

/// An arrow drawn as a triangle of text, so it needs no picture of its own.
engine::Button* ArrowButton(engine::SceneObject& parent, const std::string& name, float x,
                            const char* glyph) {
  return ui::MakeButton(parent, name, {{0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {96, 96}}, glyph,
                        ui::kButtonColour, 44);
}

/// Gives `text` the translation of `key`, reusing its translated-text component.
void SetTextKey(engine::Text& text, const std::string& key) {
  // Repeated calls, as on every arrow press, change the key of the component already there; Attach
  // is used just for a text without one.
  if (auto* localised = text.GetSceneObject().GetComponent<Quillmoor::UILocalisedText>()) {
    localised->jsonKey = key;
    localised->UpdateLocale();
  } else {
    Quillmoor::UILocalisedText::Attach(text, key);
  }
}

}  // namespace

void PlaceableObjectTypeUIManager::LeftArrowPressed() {
  // The category must change first, because both calls below read _currentHighlighted.
  _currentHighlighted = PreviousCategory(_currentHighlighted);
  UpdateUI();
  FilterUI();
}

void PlaceableObjectTypeUIManager::RightArrowPressed() {
  _currentHighlighted = NextCategory(_currentHighlighted);
  UpdateUI();
  FilterUI();
}

void PlaceableObjectTypeUIManager::UpdateUI() {
  if (engine::Text* label = _label.Get()) SetTextKey(*label, CategoryTextKey(_currentHighlighted));
  const BuildController* controller = BuildController::instance.Get();
  // The label needs no controller, but the picture comes from the controller's buttons; without
  // one the image keeps the sprite it has.
  if (engine::Image* image = _currentSelectedPlaceableObject.Get(); image && controller)
    image->sprite = CategoryPicture(*controller, _currentHighlighted);
}

void PlaceableObjectTypeUIManager::FilterUI() {
  if (BuildController* controller = BuildController::instance.Get())
    controller->FilterUIPlaceableObjectType(_currentHighlighted);
}

namespace ui {

void MakeBuildInterface(BuildController& controller) {
  GameUI* hud = GameUI::instance.Get();
  engine::SceneObject* left = hud ? hud->_leftPanel.Get() : nullptr;
  engine::SceneObject* right = hud ? hud->_rightPanel.Get() : nullptr;
  // The new panel hangs from the left panel's parent, so both panels and that parent are required.
  // Otherwise nothing is built and the controller's references stay as they were.
  if (!left || !right || !left->GetTransform().GetParent()) return;
  engine::SceneObject& root = left->GetTransform().GetParent()->GetSceneObject();

  // The toggle takes the toolbar's first free place, under the six tools.
  engine::Button* toggle =
      MakeButton(*right, "BuildMode",
                 {{1, 1}, {1, 1}, {0, -6 * (kToolButton + kToolGap)}, {kToolButton, kToolButton}});
  // ShowToggleCaption finds this child by the name "Icon" to swap its sprite, so a rename has to
  // be made in both places.
  MakeIcon(toggle->GetSceneObject(), "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 12}, {56, 56}},
           engine::Sprites::Find("RoundedRect"));
  engine::Text* caption = MakeText(toggle->GetSceneObject(), "Caption",
                                   {{0.5f, 0}, {0.5f, 0}, {0, 8}, {kToolButton, 30}}, "Build", 20);
  toggle->GetSceneObject().AddComponent<::UIButton>();
  toggle->onClick.Subscribe(&controller, &BuildController::OnToggleBuildMode);
  controller._buildModeToggleButton = &toggle->GetSceneObject();
  controller._buildModeCaption = caption;

  // The build interface sits where the weapon panel is.
  engine::Image* panel =
      MakePanel(root, "Build Panel",
                {{0, 0.5f},
                 {0, 0.5f},
                 {left->GetComponent<engine::RectTransform>()->anchoredPosition.x, 0},
                 {kPanelWidth, kPanelHeight}});
  engine::SceneObject& build = panel->GetSceneObject();
  controller._buildModeUI = &build;
  // The existing left panel serves as the play-mode interface; the new panel takes its x position
  // above.
  controller._playModeUI = left;
  // The hide button fades the palette with the rest of the HUD.
  auto* fade = build.AddComponent<engine::CanvasGroup>();
  if (auto* hide = hud->GetSceneObject().GetComponent<Quillmoor::UI::UIHideElements>())
    hide->_objectsToFade.emplace_back(fade);

  // The selector starts 8 below the panel's top and is 100 high, so it ends at 108, clear of the
  // palette, which begins at 120.
  engine::SceneObject* selector = MakeElement(
      build, "Category Selector",
      {{0.5f, 1}, {0.5f, 1}, {0, -kCellGap}, {kPanelWidth - 2 * kCellGap, kHeader - 20}});
  auto* types = selector->AddComponent<PlaceableObjectTypeUIManager>();
  // The arrows are centred at x -244 and 244 (628 / 2 - 70). Being 96 wide they reach out to 292,
  // inside the selector's half width of 306.
  engine::Button* leftArrow =
      ArrowButton(*selector, "CategoryLeft", -kPanelWidth / 2 + 70, "\u25c0");
  engine::Button* rightArrow =
      ArrowButton(*selector, "CategoryRight", kPanelWidth / 2 - 70, "\u25b6");
  leftArrow->GetSceneObject().AddComponent<::UIButton>();
  rightArrow->GetSceneObject().AddComponent<::UIButton>();
  leftArrow->onClick.Subscribe(types, &PlaceableObjectTypeUIManager::LeftArrowPressed);
  rightArrow->onClick.Subscribe(types, &PlaceableObjectTypeUIManager::RightArrowPressed);
  types->_currentSelectedPlaceableObject =
      MakeIcon(*selector, "Category Picture", {{0.5f, 0.5f}, {0.5f, 0.5f}, {-120, 0}, {80, 80}},
               engine::Sprites::Find("Ring"), {1, 1, 1, 1});
  types->_label = MakeText(*selector, "Category", {{0.5f, 0.5f}, {0.5f, 0.5f}, {40, 0}, {220, 80}},
                           "Furniture", 30);
  // MakePaletteButton refreshes the selector through this reference, and skips that step while it
  // is unset.
  controller._typeSelector = types;

  // Five rows of 124 make 620, so the container runs from 120 to 740 of the panel's 910 and holds
  // 25 shown buttons. The 170 left below takes the clear button, up to 106 from the bottom, and
  // the hint, from 118 to 158.
  controller._placeObjectButtonsParent = MakeElement(
      build, "Palette", {{0, 1}, {0, 1}, {0, -kHeader}, {kPanelWidth, 5 * (kCell + kCellGap)}});

  engine::Text* hint =
      MakeText(build, "Build Hint", {{0.5f, 0}, {0.5f, 0}, {0, 118}, {kPanelWidth - 20, 40}},
               "BuildHint", 22);
  Quillmoor::UILocalisedText::Attach(*hint, "BuildHint");
  engine::Button* clear =
      MakeButton(build, "ClearBuildRoom", {{0.5f, 0}, {0.5f, 0}, {0, 16}, {300, 90}}, "Clear",
                 kAccentColour, 30);
  Localise(clear->GetSceneObject(), "ClearBuildRoom");
  clear->GetSceneObject().AddComponent<::UIButton>();
  clear->onClick.Subscribe(&controller, &BuildController::ClearBuildRoom);
}

void DrawPalettePictures(BuildController& controller) {
  // Clearing first lets the pictures be drawn again without growing the list. Exactly one picture
  // is then added per template, with the ring in place of a failed load or a missing resource
  // store, because a skipped entry would shift the pictures of all later indices.
  controller._palettePictures.clear();
  for (const PlaceableObject& entry : controller._placeableObjectTemplates) {
    engine::SpritePtr picture;
    if (engine::Resources::Exists())
      if (auto tmpl = engine::Resources::Get().LoadTemplate(entry.templatePath); tmpl)
        picture = PalettePicture(*tmpl.value, entry.name);
    controller._palettePictures.push_back(picture ? picture : engine::Sprites::Find("Ring"));
  }
}

// Returns null if the container is missing or the index is past the last template. The button is
// made at the container's corner and gets its grid place from LayOutPaletteButton.
PlaceableObjectBtn* MakePaletteButton(BuildController& controller, size_t index) {
  engine::SceneObject* parent = controller._placeObjectButtonsParent.Get();
  if (!parent || index >= controller._placeableObjectTemplates.size()) return nullptr;
  const PlaceableObject& entry = controller._placeableObjectTemplates[index];
  engine::Button* b = MakeButton(*parent, entry.name, {{0, 1}, {0, 1}, {0, 0}, {kCell, kCell}});
  engine::SpritePtr picture = index < controller._palettePictures.size()
                                  ? controller._palettePictures[index]
                                  : engine::SpritePtr();
  // Covers a button made before its picture was drawn as well as an empty entry in the list.
  if (!picture) picture = engine::Sprites::Find("Ring");
  MakeIcon(b->GetSceneObject(), "Picture", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {84, 84}}, picture,
           {1, 1, 1, 1});
  // Long names take a smaller type so that they keep to one line.
  MakeText(b->GetSceneObject(), "Caption", {{0.5f, 0}, {0.5f, 0}, {0, 2}, {kCell - 6, 24}},
           entry.name, entry.name.size() > 11 ? 12.5f : 16.0f);
  auto* button = b->GetSceneObject().AddComponent<PlaceableObjectBtn>();
  button->PlaceObjectType = entry.category;
  // This is the position among all templates, not the grid rank, which counts shown buttons only.
  // PaintSelection compares against it.
  button->paletteIndex = static_cast<int>(index);
  button->_uiBase = b->GetSceneObject().GetComponent<engine::Image>();
  b->GetSceneObject().AddComponent<::UIButton>();
  // The handler holds its own copy of the index but only a reference to the controller, so the
  // controller has to outlive the button's clicks.
  const int i = static_cast<int>(index);
  b->onClick.Subscribe([&controller, i] { controller.SelectPlaceable(i); });
  // The selector shows the first category's picture once its first button exists.
  if (PlaceableObjectTypeUIManager* types = controller._typeSelector.Get()) types->UpdateUI();
  return button;
}

void LayOutPaletteButton(PlaceableObjectBtn& button, size_t rank) {
  auto* rect = button.GetSceneObject().GetComponent<engine::RectTransform>();
  if (!rect) return;
  // Rank 7 falls in column 2 of row 1, giving x = 8 + 2 * 124 = 256 and y = -124. Rows go down
  // from the container's top, hence the minus sign.
  const float column = static_cast<float>(rank % kColumns);
  const float row = static_cast<float>(rank / kColumns);
  rect->anchoredPosition = {kCellGap + column * (kCell + kCellGap), -row * (kCell + kCellGap)};
}

void ShowToggleCaption(BuildController& controller, bool playShown) {
  // The toggle names what it switches to.
  if (engine::Text* caption = controller._buildModeCaption.Get())
    SetTextKey(*caption, playShown ? "BuildMode" : "PlayMode");
  // The icon follows the caption: the rounded square stands for going to build mode, the crosshair
  // for going back to play.
  if (engine::SceneObject* toggle = controller._buildModeToggleButton.Get())
    if (engine::SceneObject* icon = toggle->Find("Icon"))
      if (auto* image = icon->GetComponent<engine::Image>())
        image->sprite = engine::Sprites::Find(playShown ? "RoundedRect" : "Crosshair");
}

// Buttons from MakePaletteButton have indices from 0 up, so a selection of -1 leaves all of them
// unpainted.
void PaintSelection(BuildController& controller, int selected) {
  for (const engine::Ref<PlaceableObjectBtn>& b : controller._placeableObjectBtns)
    if (b && b->_uiBase)
      b->_uiBase->color = b->paletteIndex == selected ? kSelectedColour : kUnselectedColour;
}

}  // namespace ui

}  // namespace Brakkon
