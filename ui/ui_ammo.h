#pragma once
// The ammunition counter ("12 / ∞": magazines against an unlimited supply) and the reload bar,
// which fills over the reload's length in game time and then hides.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Brakkon {

class UIAmmo : public engine::Component {
  BRAKKON_COMPONENT(UIAmmo)

 public:
  engine::Ref<engine::Text> _ammoTxt;

  void SetAmmoText(int ammo);
  void AmmoTextVisibility(bool value);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int _shown = -1;
};

class UIReload : public engine::Component {
  BRAKKON_COMPONENT(UIReload)

 public:
  engine::Ref<engine::SceneObject> _reloadPanel;
  engine::Ref<engine::Image> mask;
  bool reloading = false;
  float actualValue = 0;
  float startValue = 0;
  float displayValue = 0;
  float timer = 0;

  void ShowText(float value);
  /// One frame of `gameSeconds`.
  void Step(float gameSeconds);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

}  // namespace Brakkon
