// The HUD's layout, built when GameUI is first enabled. Canvas units follow a 1080-unit-high
// reference, so the layout keeps its size on every phone; the side panels hold to the left and
// right edges inside a safe margin (notches and rounded corners of 19.5:9 phones).

#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "services/localisation_controller.h"
#include "ui/game_ui.h"
#include "ui/drone_move_button.h"
#include "ui/hud_windows.h"
#include "ui/joystick.h"
#include "ui/raptor_window.h"
#include "ui/swipe_control.h"
#include "ui/tweens.h"
#include "ui/ui_ammo.h"
#include "ui/ui_buttons.h"
#include "ui/ui_customise.h"
#include "ui/ui_gravity.h"
#include "ui/ui_hide_elements.h"
#include "ui/ui_weapon_buttons.h"
#include "ui/weapon_icons.h"
#include "weapons/joystick_shoot.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"
#include "world/gravity_controller.h"

namespace Brakkon {

namespace {

using ui::Place;
/// The side margin, in canvas units: enough for rounded corners on a 16:9 screen, and for
/// the camera notch or punch hole on the long side of a 19.5:9 phone held sideways (its safe
/// area leaves about 5 % of the width).
float SafeMargin() {
  const float w = static_cast<float>(engine::Screen::Width());
  const float h = static_cast<float>(engine::Screen::Height());
  const float aspect = h > 0 ? w / h : 16.0f / 9.0f;
  // A 2340 by 1080 screen has an aspect of about 2.17, so its canvas is 1080 * 2.17 = 2340 units
  // wide and the margin is 5 % of that, 117 units. A 16:9 screen stays below the threshold and
  // gets 60, as does a screen whose height reads zero.
  return aspect > 2.0f ? 0.05f * 1080.0f * aspect : 60.0f;
}
// Rows and columns repeat every kButton + kGap = 130 units. The weapon groups, the toolbar and the
// gravity panel's offset all use that step, so a change to either constant moves them together.
constexpr float kButton = 116;
constexpr float kGap = 14;

/// A square toolbar button with an icon and a small translated caption.
engine::Button* ToolButton(engine::SceneObject& parent, const std::string& name, float y,
                           const char* sprite, const std::string& key) {
  // The sprite name goes through engine::Sprites, while `key` is both the caption's starting text
  // and the key it is translated by.
  engine::Button* b = ui::MakeButton(parent, name, {{1, 1}, {1, 1}, {0, y}, {kButton, kButton}});
  ui::MakeIcon(b->GetSceneObject(), "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 12}, {56, 56}},
               engine::Sprites::Find(sprite));
  engine::Text* caption = ui::MakeText(b->GetSceneObject(), "Caption",
                                       {{0.5f, 0}, {0.5f, 0}, {0, 8}, {kButton, 30}}, key, 20);
  Quillmoor::UILocalisedText::Attach(*caption, key);
  return b;
}

engine::Image* BaseOf(engine::Button* button) {
  return button->GetSceneObject().GetComponent<engine::Image>();
}

}  // namespace

// Builds the whole HUD under one canvas and fills in GameUI's references on the way. Order matters
// in places: the toolbar buttons must exist before the gravity section takes number 4, the
// CanvasGroups before the fade list at the end, and the windows before their onSettled handlers.
void GameUI::Build() {
  _built = true;
  const float safeMargin = SafeMargin();
  engine::SceneObject& root = *ui::MakeCanvas(&GetSceneObject(), 10);

  // ---- Left: weapon groups and their panels ----
  engine::SceneObject* left = ui::MakeElement(
      root, "Left Panel", {{0, 0.5f}, {0, 0.5f}, {safeMargin, 0}, {900, 5 * (kButton + kGap)}});
  _leftPanel = left;
  auto* leftGroup = left->AddComponent<engine::CanvasGroup>();
  auto* panels = left->AddComponent<UIWeaponsPanel>();
  engine::SceneObject* groups = ui::MakeElement(
      *left, "Groups", {{0, 1}, {0, 1}, {0, 0}, {kButton + 140, 5 * (kButton + kGap)}});
  // Indexed by the GroupName value, so the sprites must stay in the enum's order. A new group
  // needs a sprite here, and the heights written as five rows need another row.
  const char* groupSprites[kGroupCount] = {"Circle", "Crosshair", "Ring", "Triangle", "ArrowUp"};
  // May be null. The group buttons and their panels are still built then, but the panels hold no
  // weapons.
  WeaponController* weapons = WeaponController::Instance.Get();
  for (int g = 0; g < kGroupCount; ++g) {
    const auto group = static_cast<GroupName>(g);
    const std::string name(NameOf(group));
    engine::Button* b = ui::MakeButton(
        *groups, name, {{0, 1}, {0, 1}, {0, -g * (kButton + kGap)}, {kButton + 140, kButton}});
    ui::MakeIcon(b->GetSceneObject(), "Icon", {{0, 0.5f}, {0, 0.5f}, {20, 0}, {64, 64}},
                 engine::Sprites::Find(groupSprites[g]));
    engine::Text* caption =
        ui::MakeText(b->GetSceneObject(), "Caption", {{0, 0.5f}, {0, 0.5f}, {96, 0}, {150, 60}},
                     name, 24, engine::TextAnchor::MiddleLeft);
    Quillmoor::UILocalisedText::Attach(*caption, name);
    auto* groupButton = b->GetSceneObject().AddComponent<UIButtonWeaponPrimaryGroup>();
    // The button and the panel made below are tied by the group alone: the button carries the
    // GroupName, and the panel goes into _panels at that same number.
    groupButton->_groupName = group;
    groupButton->_uiBase = BaseOf(b);

    // The group's panel: a row of weapon buttons beside the group buttons.
    engine::Image* panel =
        ui::MakePanel(*left, name + " Weapons",
                      {{0, 1}, {0, 1}, {kButton + 160, -g * (kButton + kGap)}, {kGap, kButton}});
    // The panel is created only kGap wide because the number of weapons in the group is not known
    // yet; the width is set after the loop.
    panels->_panels[static_cast<size_t>(g)] = &panel->GetSceneObject();
    int count = 0;
    if (weapons)
      for (const engine::Ref<Weapon>& w : weapons->GetWeapons()) {
        // The full weapon list is scanned once per group. Empty references are skipped, and a
        // weapon lands only in the panel of the group GroupOf gives it, in the controller's order.
        if (!w || GroupOf(*w) != group) continue;
        const std::string& weaponName = w->GetSceneObject().GetName();
        // `count` advances only for weapons that are placed, so skipped ones leave no holes: the
        // buttons start at x = 14, 144, 274 and so on.
        engine::Button* wb = ui::MakeButton(
            panel->GetSceneObject(), weaponName,
            {{0, 0.5f}, {0, 0.5f}, {kGap + count * (kButton + kGap), 0}, {kButton, kButton - 12}});
        ui::MakeIcon(wb->GetSceneObject(), "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {64, 64}},
                     ui::WeaponIcon(weaponName));
        // Unlike the group captions, this one shows the weapon object's own name and is not
        // attached to the localisation.
        ui::MakeText(wb->GetSceneObject(), "Caption", {{0.5f, 0}, {0.5f, 0}, {0, 4}, {kButton, 26}},
                     weaponName, 18);
        auto* weaponButton = wb->GetSceneObject().AddComponent<UIButtonWeapon>();
        weaponButton->weapon = w.Get();
        weaponButton->_uiBase = BaseOf(wb);
        ++count;
      }
    // One leading gap plus a button and a gap for each weapon: three weapons give 14 + 3 * 130 =
    // 404 units, and an empty group keeps a bare 14.
    panel->GetSceneObject().GetComponent<engine::RectTransform>()->sizeDelta = {
        kGap + count * (kButton + kGap), kButton};
    panel->GetSceneObject().SetActive(false);
  }

  // ---- Right: the toolbar ----
  engine::SceneObject* right = ui::MakeElement(
      root, "Right Panel", {{1, 1}, {1, 1}, {-safeMargin, -30}, {kButton, 8 * (kButton + kGap)}});
  _rightPanel = right;
  auto* rightGroup = right->AddComponent<engine::CanvasGroup>();
  struct Tool {
    const char* name;
    const char* sprite;
    const char* key;
  };
  // The code below picks buttons by their position in this table (0 menu, 1 rooms, 2 reset, 3 slow
  // motion, 4 gravity, 5 controls), so reordering or inserting a row means changing those numbers
  // too, along with the array size and the loop bound.
  const Tool tools[] = {{"Menu", "Pause", "Menu"},           {"Rooms", "Square", "Rooms"},
                        {"Reset", "ArrowLeft", "Reset"},     {"SlowMotion", "Play", "SlowMotion"},
                        {"Gravity", "ArrowDown", "Gravity"}, {"Controls", "Crosshair", "Controls"}};
  engine::Button* toolButtons[6];
  for (int i = 0; i < 6; ++i)
    toolButtons[i] =
        ToolButton(*right, tools[i].name, -i * (kButton + kGap), tools[i].sprite, tools[i].key);
  _menuButton = BaseOf(toolButtons[0]);
  _roomButton = BaseOf(toolButtons[1]);
  _slowmoButton = BaseOf(toolButtons[3]);
  toolButtons[0]->onClick.Subscribe(this, &GameUI::OnButtonClickShowMenu);
  toolButtons[1]->onClick.Subscribe(this, &GameUI::OnButtonClickShowRoom);
  // Reset and Controls get a component of their own here instead of a subscription to a GameUI
  // method, as the other four have.
  toolButtons[2]->GetSceneObject().AddComponent<UIResetButton>();
  toolButtons[3]->onClick.Subscribe(this, &GameUI::OnButtonClickSlowTime);
  auto* controlButton = toolButtons[5]->GetSceneObject().AddComponent<UIButtonControl>();
  controlButton->_uiBase = BaseOf(toolButtons[5]);
  // The leading :: picks the UIButton of the global namespace. Gravity gets the same component
  // further down, where the rest of its wiring is.
  for (int i : {0, 1, 3})
    toolButtons[i]->GetSceneObject().AddComponent<::UIButton>();

  // The hide button stays usable while the rest is hidden.
  engine::SceneObject* hideHolder =
      ui::MakeElement(root, "Hide Holder", {{1, 0}, {1, 0}, {-safeMargin, 30}, {kButton, kButton}});
  // A group of its own, outside the right panel's, so fading the toolbar does not take this button
  // with it. UIHideElements receives it separately from the list of groups to fade.
  auto* hideGroup = hideHolder->AddComponent<engine::CanvasGroup>();
  engine::Button* hide = ToolButton(*hideHolder, "HideHud", 0, "Minus", "HideHud");
  // Lives on GameUI's own object, not on the holder or a panel, so it does not depend on the
  // elements it fades.
  auto* hideElements = GetSceneObject().AddComponent<Quillmoor::UI::UIHideElements>();
  hideElements->_uiHideButton = hideGroup;
  hideElements->_uiHideButtonImage = BaseOf(hide);
  hide->GetSceneObject().AddComponent<Quillmoor::UI::UIButtonHideElements>()->_uiHideElements =
      hideElements;

  // ---- Bottom centre: ammunition, reload, detonate ----
  engine::SceneObject* bottom =
      ui::MakeElement(root, "Bottom Panel", {{0.5f, 0}, {0.5f, 0}, {0, 30}, {600, 200}});
  auto* bottomGroup = bottom->AddComponent<engine::CanvasGroup>();
  engine::Text* ammo =
      ui::MakeText(*bottom, "Ammo", {{0.5f, 0}, {0.5f, 0}, {0, 0}, {400, 70}}, "0 / \u221e", 48);
  bottom->AddComponent<UIAmmo>()->_ammoTxt = ammo;
  engine::Image* reloadBack =
      ui::MakePanel(*bottom, "Reload", {{0.5f, 0}, {0.5f, 0}, {0, 80}, {400, 24}}, {0, 0, 0, 0.6f});
  engine::SceneObject* fillObject = ui::MakeStretched(reloadBack->GetSceneObject(), "Fill", 3);
  auto* fill = fillObject->AddComponent<engine::Image>();
  fill->color = ui::kSelectedColour;
  fill->type = engine::Image::Type::Filled;
  // The fill is only a picture; touches pass through it.
  fill->raycastTarget = false;
  // The component sits on the bottom panel and not on the bar it is given, so switching the bar
  // off does not switch the component off as well.
  auto* reload = bottom->AddComponent<UIReload>();
  reload->_reloadPanel = &reloadBack->GetSceneObject();
  reload->mask = fill;
  reloadBack->GetSceneObject().SetActive(false);
  // Shifted left by the hide button's width plus 40 units, which keeps the two apart in the same
  // corner. With a margin of 60 the right edge is at -216.
  engine::Button* detonate = ui::MakeButton(
      root, "Detonate", {{1, 0}, {1, 0}, {-safeMargin - kButton - 40, 30}, {260, kButton}},
      "Detonate", ui::kAccentColour, 30);
  ui::Localise(detonate->GetSceneObject(), "Detonate");
  detonate->GetSceneObject().AddComponent<UIButtonDetonate>();
  _uiButtonDetonate = &detonate->GetSceneObject();
  // Starts hidden; _uiButtonDetonate keeps the object reachable so it can be shown later.
  detonate->GetSceneObject().SetActive(false);

  // ---- Gravity panel: a button per multiplier and a slider ----
  engine::Image* gravityPanel = ui::MakePanel(
      root, "Gravity Panel",
      {{1, 1}, {1, 1}, {-safeMargin - kButton - 30, -30 - 4 * (kButton + kGap)}, {760, 260}});
  auto* uiGravity = gravityPanel->GetSceneObject().AddComponent<UIGravity>();
  // Parallel to `labels`: entry i of one describes entry i of the other, and the loop count must
  // match both.
  const float multipliers[] = {-1, 0, 0.5f, 1, 2};
  const char* labels[] = {"-1", "0", "0.5", "1", "2"};
  for (int i = 0; i < 5; ++i) {
    // Buttons 132 wide on a step of 146: the fifth starts at 604 and ends at 736, inside the
    // panel's 760.
    engine::Button* b =
        ui::MakeButton(gravityPanel->GetSceneObject(), std::string("Gravity") + labels[i],
                       {{0, 1}, {0, 1}, {20.0f + i * 146.0f, -20}, {132, 90}},
                       std::string("\u00d7") + labels[i], ui::kUnselectedColour, 30);
    engine::Image* base = BaseOf(b);
    const float m = multipliers[i];
    // Captures by value, since `base` and `m` are gone once the loop moves on while the click
    // comes much later. The raw pointers refer to the panel's component and to this button's own
    // image, so the handler lives on a child of what it uses.
    b->onClick.Subscribe([uiGravity, base, m] {
      uiGravity->OnButtonClickSetGravity(m);
      uiGravity->SetButtonSelected(base);
    });
    // An exact comparison is fine here because `m` is copied from the literal 1 and never
    // calculated. This marks normal gravity as the button selected by default.
    if (m == 1) uiGravity->defaultSelectedButton = base;
  }
  engine::SceneObject* sliderObject = ui::MakeElement(
      gravityPanel->GetSceneObject(), "GravitySlider", {{0, 0}, {0, 0}, {20, 30}, {560, 60}});
  // The track image takes the touches for the slider. The handle's image has raycastTarget off, so
  // a press on the handle reaches the track beneath it.
  auto* track = sliderObject->AddComponent<engine::Image>();
  track->color = {0, 0, 0, 0.5f};
  engine::SceneObject* handle =
      ui::MakeElement(*sliderObject, "Handle", {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {44, 70}});
  auto* handleImage = handle->AddComponent<engine::Image>();
  handleImage->sprite = engine::Sprites::Find("Circle");
  handleImage->color = ui::kSelectedColour;
  handleImage->raycastTarget = false;
  auto* slider = sliderObject->AddComponent<engine::Slider>();
  // The slider reaches -2, further than the lowest button (-1). The range is set before the value
  // so that 1 already lies within it, and the value is set without notifying so that building the
  // HUD does not count as a change of gravity.
  slider->SetMinValue(-2);
  slider->SetMaxValue(2);
  slider->SetValueWithoutNotify(1);
  slider->handleRect = handle->GetComponent<engine::RectTransform>();
  auto* sliderGravity = sliderObject->AddComponent<UISliderGravity>();
  sliderGravity->slider = slider;
  sliderGravity->textValue = ui::MakeText(gravityPanel->GetSceneObject(), "Gravity Value",
                                          {{1, 0}, {1, 0}, {-20, 30}, {140, 60}}, "1", 34);
  _gravityPanel = uiGravity;
  _gravityButton = BaseOf(toolButtons[4]);
  toolButtons[4]->onClick.Subscribe(this, &GameUI::OnButtonClickGravity);
  toolButtons[4]->GetSceneObject().AddComponent<::UIButton>();
  gravityPanel->GetSceneObject().SetActive(false);

  // ---- Controls mode: stick, scope, centre, drone speed ----
  engine::SceneObject* controls = ui::MakeStretched(root, "Controls Overlay");
  // Everything used in controls mode hangs from this one object, so the single SetActive(false) at
  // the end of the section hides it all.
  _uiControls = controls;
  engine::SceneObject* scope = ui::MakeStretched(*controls, "Scope");
  ui::MakeIcon(*scope, "Reticle", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 900}},
               engine::Sprites::Find("Ring"), {0, 0, 0, 0.85f});
  ui::MakeIcon(*scope, "Cross", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {860, 860}},
               engine::Sprites::Find("Crosshair"), {0, 0, 0, 0.9f});
  // The ring and the cross share this parent, so the scope can be shown or hidden as one object,
  // independently of the centre marker.
  _uiSniperScope = scope;
  _uiControlCentre =
      &ui::MakeIcon(*controls, "Centre", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {90, 90}},
                    engine::Sprites::Find("Crosshair"))
           ->GetSceneObject();
  // The pivot must stay in the middle: Joystick takes this object's position as the stick's rest
  // point and puts the knob there. With a pivot in a corner the knob would rest in that corner.
  engine::Image* pad =
      ui::MakePanel(*controls, "Stick", {{0, 0}, {0.5f, 0.5f}, {safeMargin + 200, 230}, {320, 320}},
                    {1, 1, 1, 0.18f});
  pad->sprite = engine::Sprites::Find("Circle");
  pad->type = engine::Image::Type::Simple;
  engine::Image* knob =
      ui::MakeIcon(pad->GetSceneObject(), "Knob", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {140, 140}},
                   engine::Sprites::Find("Circle"), {1, 1, 1, 0.7f});
  // The pad carries the component and so receives the presses and drags, while only the child knob
  // moves. Without the knob set, Joystick would move the pad itself.
  auto* stick = pad->GetSceneObject().AddComponent<Joystick>();
  stick->knob = &knob->GetTransform();
  engine::SceneObject* speed = ui::MakeElement(
      *controls, "Drone Speed", {{1, 0}, {1, 0}, {-safeMargin - 160, 160}, {320, 420}});
  _uiControlSpeed = speed;
  ui::MakeSwipePad(*speed, {200, 420});
  // The two bars stand side by side at the right edge, 30 wide and 40 apart. Both begin empty and
  // fill vertically, up for i = 0 and down for i = 1.
  for (int i = 0; i < 2; ++i) {
    engine::Image* bar =
        ui::MakePanel(*speed, i == 0 ? "Speed Up" : "Speed Down",
                      {{1, 0}, {1, 0}, {-40.0f * i, 0}, {30, 420}}, ui::kSelectedColour);
    bar->type = engine::Image::Type::Filled;
    bar->fillMethod = engine::Image::FillMethod::Vertical;
    bar->SetFillAmount(0);
    (i == 0 ? _speedUp : _speedDown) = bar;
  }
  // Forward is at y = 300 and back at 160, which leaves 24 units between the buttons. The
  // direction is +1 for forward and -1 for back.
  for (int i = 0; i < 2; ++i) {
    engine::Button* b = ui::MakeButton(
        *controls, i == 0 ? "DroneForward" : "DroneBack",
        {{1, 0}, {1, 0}, {-safeMargin - 520, 300.0f - i * 140}, {kButton, kButton}});
    ui::MakeIcon(b->GetSceneObject(), "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60}},
                 engine::Sprites::Find(i == 0 ? "ArrowUp" : "ArrowDown"));
    (i == 0 ? _moveForward : _moveBackwards) = &b->GetSceneObject();
    b->GetSceneObject().AddComponent<DroneMoveButton>()->direction = i == 0 ? 1.0f : -1.0f;
    // Switched off individually as well as through the overlay, so opening the controls mode does
    // not by itself bring these buttons up.
    b->GetSceneObject().SetActive(false);
  }
  // The harpoon's trigger: shoots, or lets go of what the harpoon holds.
  engine::Button* fire = ui::MakeButton(
      *speed, "DroneHarpoon", {{0, 1}, {0, 1}, {100, 70}, {kButton, kButton}});
  ui::MakeIcon(fire->GetSceneObject(), "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60}},
               engine::Sprites::Find("Crosshair"));
  // A child of the speed panel, so the trigger appears and disappears with _uiControlSpeed.
  fire->GetSceneObject().AddComponent<JoystickShoot>();
  engine::Button* leave = ui::MakeButton(*controls, "ControlsExit",
                                         {{1, 1}, {1, 1}, {-safeMargin, -30}, {kButton, kButton}});
  ui::MakeIcon(leave->GetSceneObject(), "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {56, 56}},
               engine::Sprites::Find("Cross"));
  // The same component as on the toolbar's Controls button, so entering and leaving the mode share
  // one route. The button has the same corner, offset and size as the toolbar's first button.
  leave->GetSceneObject().AddComponent<UIButtonControl>()->_uiBase = BaseOf(leave);
  controls->SetActive(false);

  // ---- Windows: 1 the menu window, 2 the room window ----
  _menuWindow = ui::MakeSettingsWindow(root, false);
  _roomWindow = ui::MakeRoomWindow(root);
  // Has no UIIndex value and is not in the loop below, so closing it leaves _uiIndex alone.
  raptorUITween = ui::MakeRaptorWindow(root);
  ui::MakeCustomisation(*left, root);
  // A window's own close button drives its tween directly and GameUI is not told, so the index is
  // brought back here once the window has settled shut.
  for (Tweening::WindowTween* window : {_menuWindow.Get(), _roomWindow.Get()})
    window->onSettled.Subscribe([this, window](bool open) {
      // Reacts only when the window that closed is the one _uiIndex still names. If the player
      // goes from the menu to the rooms, the index is already 2 when the menu window settles, so
      // that event is ignored; if GameUI has already set it to 0, nothing is left to do.
      if (!open && _uiIndex != kNoWindow &&
          ((_uiIndex == kMenuWindow && window == _menuWindow.Get()) ||
           (_uiIndex == kRoomWindow && window == _roomWindow.Get())))
        CloseUIWindow();
    });

  // Only these three groups fade. The detonate button, the gravity panel and the controls overlay
  // hang directly from the root, so they are not affected.
  hideElements->_objectsToFade = {leftGroup, rightGroup, bottomGroup};
}

}  // namespace Brakkon
