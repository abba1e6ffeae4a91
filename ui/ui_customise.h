#pragma once
// The weapon customisation of the HUD: a Customise button shown while a weapon that may be
// tuned is selected, and its window with a Force and a Radius slider bounded by the weapon's
// data, a button back to the data's defaults and an Apply button that stores the two values
// for the weapon (CustomisationController) and hands them to the weapon controller at once.
// The window's close button leaves without applying.
//
// Event: customised (weapon, force, radius), written by every apply.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "ui/ui_button.h"

namespace engine {
class SceneObject;
}
namespace Tweening {
class WindowTween;
}

namespace Brakkon {

class Weapon;

/// The window for weapons whose option is THROWABLE (every weapon that may be tuned).
class UICustomisationThrowable : public engine::Component {
  BRAKKON_COMPONENT(UICustomisationThrowable)

 public:
  engine::Ref<Tweening::WindowTween> windowTween;
  engine::Ref<engine::Slider> forceSlider, radiusSlider;
  /// The sliders' values as numbers, and the name of the weapon being tuned (optional).
  engine::Ref<engine::Text> forceValue, radiusValue, weaponName;

  /// Remembers `weapon`, sets the sliders up for it and opens the window.
  void OpenPane(Weapon* weapon);
  /// Bounds from the weapon's data; the stored values if any, else the data's defaults.
  void ConfigureSliders();
  /// Apply: stores the sliders' values for the weapon and hands them to the weapon
  /// controller when that weapon is the one selected. The window stays open.
  void ClosePane();
  /// The sliders back to the data's Force and Radius; nothing is stored until applied.
  void OnDefaultButtonPressed();
  /// The weapon being tuned, or nullptr.
  Weapon* CustomisedWeapon() const { return _weapon.Get(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void ListenToSliders();
  void ShowValues();

  engine::Ref<Weapon> _weapon;
  engine::ScopedSubscription _forceChanged, _radiusChanged;
};

/// Follows the selected weapon: shows the Customise button, or the spacer in its place.
class UICustomisation : public engine::Component {
  BRAKKON_COMPONENT(UICustomisation)

 public:
  engine::Ref<engine::SceneObject> customisationButton;
  engine::Ref<engine::SceneObject> spacer;
  engine::Ref<UICustomisationThrowable> throwableCustomisation;

  /// Remembers `weapon`; shows the button unless its option is DISABLED. No weapon (a
  /// deselection) keeps the last state. An open window turns to `weapon`, or closes when it
  /// may not be tuned.
  void ButtonVisibility(Weapon* weapon);
  /// Opens the window for the remembered weapon when it may be tuned.
  void OpenCustomisationPane();
  Weapon* AnnouncedWeapon() const { return _weapon.Get(); }

  void OnEnable() override;
  void OnDisable() override;
  /// Takes the weapon selected before the HUD heard any announcement (the starting weapon).
  void Start() override;

 private:
  void Show(bool button);

  engine::Ref<Weapon> _weapon;
  engine::ScopedSubscription _selected;
};

/// The Customise button.
class UIButtonTriggerCustomisation : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonTriggerCustomisation)

 public:
  engine::Ref<UICustomisation> customisation;
  void OnButtonPressed() override;
};

namespace ui {
/// The Customise button under the weapon panel `leftPanel` (so it hides with it) and its
/// window under `root`.
UICustomisation* MakeCustomisation(engine::SceneObject& leftPanel, engine::SceneObject& root);
}  // namespace ui

}  // namespace Brakkon
