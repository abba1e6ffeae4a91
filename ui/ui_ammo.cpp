/*
 * Drives two HUD pieces from static weapon events: a counter that rewrites its text when the
 * number changes, and a reload bar. Both subscribe when enabled and unsubscribe the same methods
 * when disabled. A reload event arms the bar with its length, and the update of each frame then
 * advances it until it is full and its panel hides.
 */
#include "ui/ui_ammo.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace Brakkon {

void UIAmmo::Awake() {
  if (!_ammoTxt) _ammoTxt = GetComponent<engine::Text>();
  SetAmmoText(0);
}

void UIAmmo::OnEnable() {
  WeaponController::onWeaponAmmoE.Subscribe(this, &UIAmmo::SetAmmoText);
  Weapon::onWeaponAmmoE.Subscribe(this, &UIAmmo::SetAmmoText);
  WeaponController::onWeaponHasAmmoE.Subscribe(this, &UIAmmo::AmmoTextVisibility);
}

void UIAmmo::OnDisable() {
  WeaponController::onWeaponAmmoE.Unsubscribe(this, &UIAmmo::SetAmmoText);
  Weapon::onWeaponAmmoE.Unsubscribe(this, &UIAmmo::SetAmmoText);
  WeaponController::onWeaponHasAmmoE.Unsubscribe(this, &UIAmmo::AmmoTextVisibility);
}

void UIAmmo::SetAmmoText(int ammo) {
  engine::Text* text = _ammoTxt.Get();
  // The number 0 from Awake differs from the initial -1, so it is written. A repeated number is
  // skipped unless the text is empty.
  if (!text || (ammo == _shown && !text->text.empty())) return;
  _shown = ammo;
  char line[32];
  std::snprintf(line, sizeof line, "%d / \u221e", ammo);
  text->text = line;  // short enough for the string's own buffer: no allocation
}

void UIAmmo::AmmoTextVisibility(bool value) {
  if (engine::Text* text = _ammoTxt.Get()) text->SetEnabled(value);
}

void UIReload::OnEnable() {
  WeaponController::onWeaponReloadingE.Subscribe(this, &UIReload::ShowText);
}

void UIReload::OnDisable() {
  WeaponController::onWeaponReloadingE.Unsubscribe(this, &UIReload::ShowText);
}

void UIReload::ShowText(float value) {
  // A new reload event during a running one starts the bar again from zero with the new length.
  timer = 0;
  if (engine::Image* m = mask.Get()) m->SetFillAmount(0);
  actualValue = value;
  if (engine::SceneObject* panel = _reloadPanel.Get()) panel->SetActive(true);
  reloading = true;
}

void UIReload::Step(float gameSeconds) {
  if (!reloading) return;
  timer += gameSeconds;
  const float span = actualValue - startValue;
  // With startValue 0 and a length of 2, a timer of 0.5 gives 0.25. A span of zero or less counts
  // as full, which avoids the division and ends the bar on its first step.
  const float fill = span > 0 ? std::clamp((timer - startValue) / span, 0.0f, 1.0f) : 1.0f;
  displayValue = fill;
  if (engine::Image* m = mask.Get()) m->SetFillAmount(fill);
  // The exact comparison holds because clamp returns its upper bound itself once the timer reaches
  // the end.
  if (fill == 1.0f) {
    reloading = false;
    if (engine::SceneObject* panel = _reloadPanel.Get()) panel->SetActive(false);
  }
}

void UIReload::Update() {
  // Game time: a reload in slow motion fills slower, as the reload itself takes longer.
  Step(GetEngine().GetClock().DeltaTime());
}

}  // namespace Brakkon
