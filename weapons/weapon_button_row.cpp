/*
 * Fills the weapon row once, from Start, by copying a template for each live catalogue entry and
 * binding each copy's click to WeaponController::SelectWeapon. Separately, two static events
 * switch the detonate button on and off, and those subscriptions last only while the component is
 * enabled. MakeButtons needs WeaponController::Instance, which the controller sets in its Awake,
 * so that must have run first.
 */
#include "weapons/weapon_button_row.h"

#include <cctype>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "weapons/throwable_remote.h"
#include "weapons/weapon_controller.h"
#include "world/room_controller.h"

namespace Brakkon {

std::string WeaponButtonRow::LabelOf(const std::string& weaponName) {
  std::string label;
  for (size_t i = 0; i < weaponName.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(weaponName[i]);
    // A space goes in only where a lowercase letter meets an uppercase one, so "RPGLauncher" stays
    // whole. The unsigned char casts matter because std::isupper and std::islower are undefined
    // for negative values.
    if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(weaponName[i - 1])))
      label += ' ';
    label += weaponName[i];
  }
  return label;
}

void WeaponButtonRow::Start() {
  MakeButtons();
}

void WeaponButtonRow::OnEnable() {
  ThrowableRemote::onRemoteDetonateE.Subscribe(this, &WeaponButtonRow::ShowDetonate);
  RoomController::onResetRoomE.Subscribe(this, &WeaponButtonRow::HideDetonate);
}

void WeaponButtonRow::OnDisable() {
  ThrowableRemote::onRemoteDetonateE.Unsubscribe(this, &WeaponButtonRow::ShowDetonate);
  RoomController::onResetRoomE.Unsubscribe(this, &WeaponButtonRow::HideDetonate);
}

void WeaponButtonRow::ShowDetonate() {
  if (engine::SceneObject* button = detonateButton.Get()) button->SetActive(true);
}

void WeaponButtonRow::HideDetonate() {
  if (engine::SceneObject* button = detonateButton.Get()) button->SetActive(false);
}

void WeaponButtonRow::MakeButtons() {
  const engine::SceneObject* buttonPrototype = buttonTemplate.Get();
  WeaponController* controller = WeaponController::Instance.Get();
  if (!buttonPrototype || !controller) {
    engine::Log::Error("WeaponButtonRow on '" + GetSceneObject().GetName() +
                       "' needs a buttonTemplate and a weapon controller in the scene");
    // Nothing retries after this return, so the row stays empty.
    return;
  }
  for (const engine::Ref<Weapon>& entry : controller->GetWeapons()) {
    const Weapon* weapon = entry.Get();
    if (!weapon) continue;
    const std::string& name = weapon->GetSceneObject().GetName();
    engine::SceneObject* button = GetEngine().Instantiate(*buttonPrototype, &GetSceneObject());
    if (!button) continue;
    button->SetName(name + " Button");
    if (engine::SceneObject* label = button->Find("Label"))
      if (auto* text = label->GetComponent<engine::Text>()) text->text = LabelOf(name);
    if (auto* click = button->GetComponent<engine::Button>()) {
      // The click runs long after this loop, so it keeps its own Ref and looks the controller up
      // again; if either is gone, the click does nothing.
      click->onClick.Subscribe([weaponRef = entry] {
        WeaponController* weapons = WeaponController::Instance.Get();
        if (weapons && weaponRef) weapons->SelectWeapon(weaponRef.Get());
      });
    }
  }
}

}  // namespace Brakkon
