/*
 * Sorts weapons into groups and handles presses on the weapon panel's buttons. A group button
 * raises `onWeaponGroupSelectedE`, which an enabled UIWeaponsPanel answers by opening or closing
 * that group's panel; a weapon button raises `onWeaponSelectedE` with its weapon, or with null to
 * deselect. The group, weapon and control buttons each keep a static `_selectedBaseImage` per
 * class, so the button pressed now can dim the one lit before.
 */
#include "ui/ui_weapon_buttons.h"

#include <nlohmann/json.hpp>

#include <map>

#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "ui/game_ui.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace Brakkon {

namespace {

// Asks GameUI at each call and uses a fixed colour while there is none.
engine::Color Selected() {
  GameUI* ui = GameUI::instance.Get();
  return ui ? ui->_selectedColour : engine::Color{0.98f, 0.62f, 0.18f, 1};
}

engine::Color Unselected() {
  GameUI* ui = GameUI::instance.Get();
  return ui ? ui->_unselectedColour : engine::Color{0.16f, 0.18f, 0.24f, 0.92f};
}

// Exact float comparison works because highlights are assigned whole from Selected(); an image
// tinted even slightly differently counts as not lit, as does a null one.
bool Shows(const engine::Image* image, engine::Color colour) {
  return image && image->color.r == colour.r && image->color.g == colour.g &&
         image->color.b == colour.b && image->color.a == colour.a;
}

// The content table of weapon groups, read once.
const std::map<std::string, GroupName, std::less<>>& GroupTable() {
  // Built on the first call and kept for good, even when empty, so Resources must exist before the
  // first GroupOf call for the content table to count.
  static const std::map<std::string, GroupName, std::less<>> table = [] {
    std::map<std::string, GroupName, std::less<>> t;
    if (!engine::Resources::Exists()) return t;
    auto text = engine::Resources::Get().LoadText("UI/WeaponGroups");
    if (!text) return t;
    std::vector<std::string> errors;
    t = ParseWeaponGroups(*text, errors);
    for (const std::string& e : errors)
      engine::Log::Error(e);
    return t;
  }();
  return table;
}

}  // namespace

std::map<std::string, GroupName, std::less<>> ParseWeaponGroups(std::string_view text,
                                                                std::vector<std::string>& errors) {
  std::map<std::string, GroupName, std::less<>> t;
  engine::Result<nlohmann::json> json = engine::ParseJson(text, "UI/WeaponGroups");
  if (!json) {
    errors.push_back(json.error);
    return t;
  }
  if (!json.value.is_object()) {
    errors.push_back("UI/WeaponGroups: not a JSON object of weapon name to group");
    return t;
  }
  // Names must match exactly: "Rocket": "Explosives" is stored, while "explosives" or the number 0
  // leaves the entry out and adds an error.
  for (const auto& [name, group] : json.value.items()) {
    bool known = false;
    if (group.is_string())
      for (size_t i = 0; i < kGroupCount; ++i)
        if (engine::EnumNames<GroupName>::kNames[i] == group.get<std::string>()) {
          t[name] = engine::EnumNames<GroupName>::kValues[i];
          known = true;
        }
    if (!known) errors.push_back("UI/WeaponGroups: \"" + name + "\" names no weapon group");
  }
  return t;
}

std::string_view NameOf(GroupName group) {
  // Uses the enum value as an index, so the groups must stay numbered from 0 in the order of
  // kNames: Misc is 3 and reads kNames[3].
  return engine::EnumNames<GroupName>::kNames[static_cast<size_t>(group)];
}

GroupName GroupOf(const Weapon& weapon) {
  const auto& table = GroupTable();
  // The table wins over the firing kind: a REMOTE weapon listed under "Guns" goes in Guns. The
  // lookup needs the object's exact name.
  if (auto it = table.find(weapon.GetSceneObject().GetName()); it != table.end()) return it->second;
  switch (weapon.weaponType) {
    case Weapon::WeaponType::CONTROLLABLE:
      return GroupName::Controllables;
    case Weapon::WeaponType::REMOTE:
      return GroupName::Explosives;
    case Weapon::WeaponType::HOLDTOFIRE:
      return GroupName::Advanced;
    case Weapon::WeaponType::DEFAULT:
      break;
  }
  return GroupName::Misc;
}

// ---- UIWeaponsPanel ----

void UIWeaponsPanel::OnEnable() {
  UIButtonWeaponPrimaryGroup::onWeaponGroupSelectedE.Subscribe(this, &UIWeaponsPanel::ShowPanel);
}

void UIWeaponsPanel::OnDisable() {
  UIButtonWeaponPrimaryGroup::onWeaponGroupSelectedE.Unsubscribe(this, &UIWeaponsPanel::ShowPanel);
}

void UIWeaponsPanel::HideAllPanels() {
  for (const auto& panel : _panels)
    if (engine::SceneObject* p = panel.Get()) p->SetActive(false);
}

void UIWeaponsPanel::ShowPanel(GroupName groupName) {
  const auto index = static_cast<size_t>(groupName);
  // A negative value becomes a huge size_t in the cast, so this one test covers both ends.
  if (index >= _panels.size()) return;
  engine::SceneObject* panel = _panels[index].Get();
  if (!panel) return;
  // Decided by name before everything is hidden, so panels need distinct names. Pressing Guns
  // while Explosives is open swaps them; pressing Guns again hides it and empties `_activePanel`.
  const bool wasActive = panel->GetName() == _activePanel;
  HideAllPanels();
  if (wasActive) {
    _activePanel.clear();
    return;
  }
  _activePanel = panel->GetName();
  panel->SetActive(true);
}

// ---- UIButtonWeaponPrimaryGroup ----

void UIButtonWeaponPrimaryGroup::OnButtonPressed() {
  ::UIButton::OnButtonPressed();
  onWeaponGroupSelectedE.Raise(_groupName);
  engine::Image* mine = _uiBase.Get();
  engine::Image* highlighted = _selectedBaseImage.Get();
  // A second press dims the button but keeps the reference; the colour test then fails on a third
  // press, which lights it again.
  if (highlighted == mine && Shows(mine, Selected())) {
    if (mine) mine->color = Unselected();
    return;
  }
  if (highlighted && Shows(highlighted, Selected())) highlighted->color = Unselected();
  _selectedBaseImage = mine;
  if (mine) mine->color = Selected();
}

// ---- UIButtonWeapon ----

void UIButtonWeapon::OnButtonPressed() {
  engine::Image* mine = _uiBase.Get();
  // Without the test of `mine`, a button with no image would match the null left by "nothing
  // selected" and deselect instead of select.
  if (_selectedBaseImage.Get() == mine && mine) {
    Brakkon::UIButton::OnButtonPressed();
    onWeaponSelectedE.Raise(nullptr);
    mine->color = Unselected();
    _selectedBaseImage = nullptr;
    return;
  }
  if (engine::Image* previous = _selectedBaseImage.Get()) previous->color = Unselected();
  Brakkon::UIButton::OnButtonPressed();
  onWeaponSelectedE.Raise(weapon.Get());
  _selectedBaseImage = mine;
  if (mine && GameUI::instance) mine->color = Selected();
  onCustomisableWeaponSelectedE.Raise(weapon.Get());
}

// ---- UIButtonControl ----

void UIButtonControl::OnEnable() {
  WeaponController::onWeaponSelectedZoomE.Subscribe(this, &UIButtonControl::SetColours);
}

void UIButtonControl::OnDisable() {
  WeaponController::onWeaponSelectedZoomE.Unsubscribe(this, &UIButtonControl::SetColours);
}

void UIButtonControl::SetColours(bool value) {
  manualSwitch = value;
  triggeredManually = true;
  SetColours();
}

void UIButtonControl::SetColours() {
  engine::Image* mine = _uiBase.Get();
  // Off when this button is already lit, or when SetColours(bool) has just passed false. Clearing
  // `triggeredManually` in the branch lets the next press light the button again.
  const bool off = (_selectedBaseImage.Get() == mine && Shows(mine, Selected())) ||
                   (!manualSwitch && triggeredManually);
  if (off) {
    if (engine::Image* highlighted = _selectedBaseImage.Get()) highlighted->color = Unselected();
    triggeredManually = false;
    return;
  }
  _selectedBaseImage = mine;
  if (mine) mine->color = Selected();
}

void UIButtonControl::OnButtonPressed() {
  SetColours();
  ::UIButton::OnButtonPressed();
  onButtonPressedE.Raise();
}

// ---- UIButtonDetonate ----

void UIButtonDetonate::OnButtonPressed() {
  ::UIButton::OnButtonPressed();
  // Logged before the event is raised, so the press precedes anything its listeners log.
  engine::EventLog::Write("detonate_pressed", {});
  onDetonationInvokedE.Raise();
}

}  // namespace Brakkon
