#pragma once
// WeaponButtonRow: the row of weapon buttons, one for every template of the weapon
// controller's catalogue, made when the scene starts from buttonTemplate and laid out by the
// layout group on the same object (a grid wraps them onto more rows). A button is named
// "<weapon> Button" and labelled with the weapon's name in words; a click selects its weapon.
// The row also shows the detonate button while a remote charge is waiting and hides it on a
// room reset. Main thread only.

#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace Brakkon {

class WeaponButtonRow : public engine::Component {
  BRAKKON_COMPONENT(WeaponButtonRow)

 public:
  /// A button: RectTransform, Image and Button, with a Text on a child named "Label".
  engine::Ref<engine::SceneObject> buttonTemplate;
  /// The detonate button (inactive until a remote charge is thrown).
  engine::Ref<engine::SceneObject> detonateButton;

  template <class F>
  static void DeclareFields(F& f) {
    f("buttonTemplate", &WeaponButtonRow::buttonTemplate);
    f("detonateButton", &WeaponButtonRow::detonateButton);
  }

  /// "MachineGun" -> "Machine Gun".
  static std::string LabelOf(const std::string& weaponName);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowDetonate();
  void HideDetonate();
  void MakeButtons();
};

}  // namespace Brakkon
