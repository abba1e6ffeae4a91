/*
 * Lets the player tune the force and radius of the selected weapon and apply them to it. A weapon
 * selection reaches ButtonVisibility, which remembers the weapon and swaps the button for a spacer
 * when tuning is disabled. Pressing the button passes the remembered weapon to OpenPane, which
 * loads bounds and values into the sliders before the window opens. Slider moves change just the
 * number texts; ClosePane sends the pair to the store and, for the weapon in hand, to the weapon
 * controller.
 */
#include "ui/ui_customise.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "services/localisation_controller.h"
#include "ui/game_ui.h"
#include "ui/hud_windows.h"
#include "ui/tweens.h"
#include "ui/ui_factory.h"
#include "ui/ui_weapon_buttons.h"
#include "weapons/customisation_controller.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace Brakkon {

namespace {

// The button and the Apply step accept a weapon unless it is DISABLED, while opening the window
// asks for THROWABLE. An option added to the enum therefore needs its own branch in
// ButtonVisibility and OpenCustomisationPane as well.
bool MayBeTuned(const Weapon& weapon) {
  return weapon.data.CustomisationOption != CustomisationOption::DISABLED;
}

/// A slider's value as the player reads it: whole numbers for large ranges, else decimals.
std::string Shown(const engine::Slider& slider, float value) {
  // The absolute value keeps the choice of decimals working when the bounds are reversed. A range
  // of 0 to 500 shows 250 as "250", 1 to 10 shows 2.5 as "2.5", and 0 to 0.5 shows a quarter as
  // "0.25".
  const float span = std::fabs(slider.GetMaxValue() - slider.GetMinValue());
  char text[32];
  std::snprintf(text, sizeof text, span >= 100 ? "%.0f" : span >= 1 ? "%.1f" : "%.2f", value);
  return text;
}

}  // namespace

// ---- The window ----

void UICustomisationThrowable::OnEnable() {
  ListenToSliders();
}

// The result goes into the same two handles on repeat calls, from OnEnable and from OpenPane, so a
// slider keeps one listener instead of gaining another with each opening.
void UICustomisationThrowable::ListenToSliders() {
  // Also called when the window opens: the sliders may be given after the component was made.
  if (engine::Slider* s = forceSlider.Get())
    _forceChanged = s->onValueChanged.Listen([this](float) { ShowValues(); });
  if (engine::Slider* s = radiusSlider.Get())
    _radiusChanged = s->onValueChanged.Listen([this](float) { ShowValues(); });
}

void UICustomisationThrowable::OnDisable() {
  // The listeners capture this component, so the handles are emptied here to stop slider changes
  // reaching it while it is disabled.
  _forceChanged = {};
  _radiusChanged = {};
}

void UICustomisationThrowable::ShowValues() {
  if (engine::Text* t = forceValue.Get(); t && forceSlider)
    t->text = Shown(*forceSlider, forceSlider->GetValue());
  if (engine::Text* t = radiusValue.Get(); t && radiusSlider)
    t->text = Shown(*radiusSlider, radiusSlider->GetValue()) + " m";
}

void UICustomisationThrowable::OpenPane(Weapon* weapon) {
  // The weapon is stored first because ConfigureSliders reads it from _weapon. When the window is
  // already open, this reloads the sliders for the new weapon, dropping positions that were not
  // applied, and starts no second transition.
  _weapon = weapon;
  ListenToSliders();
  ConfigureSliders();
  // The window takes the middle of the screen, where the menu and room windows open.
  if (GameUI* hud = GameUI::instance.Get(); hud && hud->UIIndex() != GameUI::kNoWindow)
    hud->CloseUIWindow();
  if (Tweening::WindowTween* window = windowTween.Get(); window && !window->IsOpen())
    window->TriggerTransition(false);
}

void UICustomisationThrowable::ConfigureSliders() {
  Weapon* weapon = _weapon.Get();
  engine::Slider* force = forceSlider.Get();
  engine::Slider* radius = radiusSlider.Get();
  if (!weapon || !force || !radius) return;
  const WeaponData& data = weapon->data;
  const std::string& name = weapon->GetSceneObject().GetName();
  if (data.MinForce > data.MaxForce || data.MinRadius > data.MaxRadius)
    engine::Log::Error("Customisation: weapon '" + name +
                       "' has a minimum above its maximum (MinForce/MaxForce or "
                       "MinRadius/MaxRadius); its sliders hold at the maximum");
  // The bounds go in before the values, so that a value is set against this weapon's range and not
  // the previous one's.
  force->SetMinValue(data.MinForce);
  force->SetMaxValue(data.MaxForce);
  radius->SetMinValue(data.MinRadius);
  radius->SetMaxValue(data.MaxRadius);
  CustomisationController* store = CustomisationController::instance.Get();
  // Values applied earlier win over the data's defaults, which is how a weapon comes back with its
  // own tuning when the window is reopened.
  const CustomisationValues shown = store && store->CustomisationExists(weapon)
                                        ? store->GetCustomisationValues(weapon)
                                        : CustomisationValues{data.Force, data.Radius};
  // Setting without notifying keeps the listeners from showing numbers while the second slider
  // still holds the old weapon's value; the ShowValues call below refreshes both once.
  force->SetValueWithoutNotify(shown.Force);
  radius->SetValueWithoutNotify(shown.Radius);
  if (engine::Text* t = weaponName.Get()) t->text = name;
  ShowValues();
}

void UICustomisationThrowable::ClosePane() {
  Weapon* weapon = _weapon.Get();
  engine::Slider* force = forceSlider.Get();
  engine::Slider* radius = radiusSlider.Get();
  if (!weapon || !force || !radius || !MayBeTuned(*weapon)) return;
  // One clamped pair goes to the store, the controller and the event, so the three agree even if a
  // slider reads outside the weapon's bounds.
  const CustomisationValues values =
      ClampToBounds(weapon->data, {force->GetValue(), radius->GetValue()});
  if (CustomisationController* store = CustomisationController::instance.Get())
    store->AddToCustomisation(weapon, values);
  else
    engine::Log::Warning(
        "Customisation: no customisation store in this scene; the values "
        "last until another weapon is selected");
  // Only the weapon in hand takes them now; another weapon picks its own values up when it
  // is selected, so the one in hand never fires with a different weapon's tuning.
  WeaponController* controller = WeaponController::Instance.Get();
  if (controller && controller->ActiveWeapon() == weapon) {
    controller->customisationValues = values;
    controller->customisationValuesAvailable = true;
  }
  // This is written also when there is no store, so the event records that the player applied
  // values, not that they were kept.
  engine::EventLog::Write("customised", {{"weapon", weapon->GetSceneObject().GetName()},
                                         {"force", values.Force},
                                         {"radius", values.Radius}});
}

void UICustomisationThrowable::OnDefaultButtonPressed() {
  Weapon* weapon = _weapon.Get();
  if (!weapon) return;
  // SetValue notifies, unlike the setup in ConfigureSliders, and the final ShowValues brings the
  // texts up to date whether or not a change was raised. Values stored earlier stay in force until
  // Apply is pressed.
  if (engine::Slider* s = forceSlider.Get()) s->SetValue(weapon->data.Force);
  if (engine::Slider* s = radiusSlider.Get()) s->SetValue(weapon->data.Radius);
  ShowValues();
}

// ---- The button ----

void UICustomisation::OnEnable() {
  _selected = UIButtonWeapon::onCustomisableWeaponSelectedE.Listen(
      this, &UICustomisation::ButtonVisibility);
}

void UICustomisation::OnDisable() {
  _selected = {};
}

void UICustomisation::Start() {
  // A weapon announced before Start has already set the button, so the controller is asked just
  // when nothing was heard.
  if (_weapon) return;
  WeaponController* controller = WeaponController::Instance.Get();
  Weapon* active = controller ? controller->ActiveWeapon() : nullptr;
  if (active)
    ButtonVisibility(active);
  else
    Show(false);
}

void UICustomisation::Show(bool button) {
  if (engine::SceneObject* b = customisationButton.Get()) b->SetActive(button);
  if (engine::SceneObject* s = spacer.Get()) s->SetActive(!button);
}

void UICustomisation::ButtonVisibility(Weapon* weapon) {
  if (!weapon) return;
  _weapon = weapon;
  Show(MayBeTuned(*weapon));
  // An open window follows the new weapon, or closes for one that may not be tuned.
  UICustomisationThrowable* pane = throwableCustomisation.Get();
  Tweening::WindowTween* window = pane ? pane->windowTween.Get() : nullptr;
  // Selecting the weapon that is already being tuned leaves the pane alone; reopening it would
  // reset slider positions the player has not applied yet.
  if (!window || !window->IsOpen() || pane->CustomisedWeapon() == weapon) return;
  if (weapon->data.CustomisationOption == CustomisationOption::THROWABLE)
    pane->OpenPane(weapon);
  else
    window->TriggerTransition(true);
}

void UICustomisation::OpenCustomisationPane() {
  Weapon* weapon = _weapon.Get();
  UICustomisationThrowable* window = throwableCustomisation.Get();
  if (!weapon || !window || weapon->data.CustomisationOption != CustomisationOption::THROWABLE)
    return;
  window->OpenPane(weapon);
}

void UIButtonTriggerCustomisation::OnButtonPressed() {
  ::UIButton::OnButtonPressed();
  if (UICustomisation* c = customisation.Get()) c->OpenCustomisationPane();
}

// ---- Layout ----

namespace ui {

namespace {

/// One labelled slider row of the window: label, track with fill and handle, value.
engine::Slider* SliderRow(engine::SceneObject& contents, const std::string& name,
                          const std::string& key, float y, engine::Text*& value) {
  // Positions use the pivot at mid height, so y is the row's centre measured from the top edge. In
  // contents 1140 wide the label covers 60 to 300, the track 310 to 870 and the value, anchored to
  // the right edge, 910 to 1080.
  engine::Text* label = MakeText(contents, name + " Label", {{0, 1}, {0, 0.5f}, {60, y}, {240, 70}},
                                 key, 36, engine::TextAnchor::MiddleLeft);
  Quillmoor::UILocalisedText::Attach(*label, key);
  engine::SceneObject* track =
      MakeElement(contents, name, {{0, 1}, {0, 0.5f}, {310, y}, {560, 56}});
  auto* back = track->AddComponent<engine::Image>();
  back->sprite = engine::Sprites::Find("RoundedRect");
  back->type = engine::Image::Type::Sliced;
  back->color = {0, 0, 0, 0.5f};
  // The handle and fill measure along the whole track, so a touch lands where it points.
  engine::SceneObject* area = MakeStretched(*track, "Fill Area");
  engine::SceneObject* fill = MakeElement(*area, "Fill", {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
  auto* fillRect = fill->GetComponent<engine::RectTransform>();
  fillRect->anchorMin = {0, 0};
  fillRect->anchorMax = {0, 1};
  fillRect->sizeDelta = {0, 0};
  auto* fillImage = fill->AddComponent<engine::Image>();
  fillImage->sprite = engine::Sprites::Find("RoundedRect");
  fillImage->type = engine::Image::Type::Sliced;
  fillImage->color = {kSelectedColour.r, kSelectedColour.g, kSelectedColour.b, 0.55f};
  // Fill and handle ignore touches so that they land on the track's image, on the object that
  // carries the slider.
  fillImage->raycastTarget = false;
  engine::SceneObject* handle =
      MakeElement(*area, "Handle", {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {48, 76}});
  auto* handleImage = handle->AddComponent<engine::Image>();
  handleImage->sprite = engine::Sprites::Find("Circle");
  handleImage->color = kSelectedColour;
  handleImage->raycastTarget = false;
  auto* slider = track->AddComponent<engine::Slider>();
  slider->fillRect = fillRect;
  slider->handleRect = handle->GetComponent<engine::RectTransform>();
  value = MakeText(contents, name + " Value", {{1, 1}, {1, 0.5f}, {-60, y}, {170, 70}}, "", 36,
                   engine::TextAnchor::MiddleRight);
  return slider;
}

}  // namespace

UICustomisation* MakeCustomisation(engine::SceneObject& leftPanel, engine::SceneObject& root) {
  // The window.
  Tweening::WindowTween* window = MakeWindow(root, "Customise Window", {1140, 660}, "Customise");
  engine::SceneObject& contents = *window->GetSceneObject().Find("Contents");
  if (engine::SceneObject* close = contents.Find("Close")) close->SetName("CustomiseClose");
  auto* pane = window->GetSceneObject().AddComponent<UICustomisationThrowable>();
  pane->windowTween = window;
  pane->weaponName =
      MakeText(contents, "Customised Weapon", {{0.5f, 1}, {0.5f, 1}, {0, -96}, {800, 56}}, "", 34);
  pane->weaponName->color = kSelectedColour;
  engine::Text* forceValue = nullptr;
  engine::Text* radiusValue = nullptr;
  pane->forceSlider = SliderRow(contents, "ForceSlider", "Force", -250, forceValue);
  pane->radiusSlider = SliderRow(contents, "RadiusSlider", "Radius", -380, radiusValue);
  pane->forceValue = forceValue;
  pane->radiusValue = radiusValue;
  engine::Button* defaults =
      MakeButton(contents, "CustomiseDefaults", {{0, 0}, {0, 0}, {60, 50}, {400, 100}}, "Defaults",
                 kButtonColour, 34);
  Localise(defaults->GetSceneObject(), "CustomiseDefaults");
  defaults->GetSceneObject().AddComponent<::UIButton>();
  defaults->onClick.Subscribe([pane] { pane->OnDefaultButtonPressed(); });
  engine::Button* apply =
      MakeButton(contents, "CustomiseApply", {{1, 0}, {1, 0}, {-60, 50}, {400, 100}}, "Apply",
                 kAccentColour, 34);
  Localise(apply->GetSceneObject(), "CustomiseApply");
  apply->GetSceneObject().AddComponent<::UIButton>();
  apply->onClick.Subscribe([pane] { pane->ClosePane(); });
  FinishWindow(*window);

  // The button, under the weapon groups; the spacer keeps its place when it is hidden.
  const Place below{{0, 0}, {0, 1}, {0, -14}, {256, 100}};
  // The box hangs from the panel's lower left corner, from 14 to 114 units below it. The empty
  // label makes no centred Label child, since the caption stands beside the icon: the icon covers
  // 20 to 76 and the caption 90 to 250 of the 256 units.
  engine::Button* button = MakeButton(leftPanel, "Customise", below, "");
  MakeIcon(button->GetSceneObject(), "Icon", {{0, 0.5f}, {0, 0.5f}, {20, 0}, {56, 56}},
           engine::Sprites::Find("Ring"));
  engine::Text* caption =
      MakeText(button->GetSceneObject(), "Caption", {{0, 0.5f}, {0, 0.5f}, {90, 0}, {160, 60}},
               "Customise", 24, engine::TextAnchor::MiddleLeft);
  Quillmoor::UILocalisedText::Attach(*caption, "Customise");
  engine::SceneObject* spacer = MakeElement(leftPanel, "CustomiseSpacer", below);
  // The component sits on the panel and not on the button, because Show switches the button off
  // and this has to go on hearing selections to bring it back.
  auto* customisation = leftPanel.AddComponent<UICustomisation>();
  customisation->customisationButton = &button->GetSceneObject();
  customisation->spacer = spacer;
  customisation->throwableCustomisation = pane;
  button->GetSceneObject().AddComponent<UIButtonTriggerCustomisation>()->customisation =
      customisation;
  return customisation;
}

}  // namespace ui

}  // namespace Brakkon
