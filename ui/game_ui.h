#pragma once
// GameUI: the hub of the in-room HUD. It builds the HUD (ui/hud_layout.cpp): the weapon
// panel, ammunition and reload, detonate, the toolbar (menu, rooms, reset, slow motion,
// gravity, controls, hide), the controls-mode overlay (stick, scope, centre marker, the
// drone's speed bars, swipe pad and forward/back buttons) and the windows, which "UIIndex"
// selects (0 none, 1 the menu window, 2 the room window). It announces the zoom, joystick,
// slow-motion and first-menu events and holds the two highlight colours of every HUD button.
// Writes hud_window (index) when a window opens or closes.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "ui/ui_factory.h"

namespace Tweening {
class WindowTween;
}

namespace Brakkon {

class UIGravity;

class GameUI : public engine::Component {
  BRAKKON_COMPONENT(GameUI)

 public:
  static inline engine::Ref<GameUI> instance;
  /// The drone in use (its object), set by the drone when placed; read by the speed bars.
  static inline engine::Ref<engine::SceneObject> drone;
  static inline engine::Event<> onMenuShowUIE;
  static inline engine::Event<bool> onSlowTimeE;
  static inline engine::Event<bool> onWeaponZoomE;
  static inline engine::Event<bool> onJoystickE;

  static constexpr int kNoWindow = 0;
  static constexpr int kMenuWindow = 1;
  static constexpr int kRoomWindow = 2;

  engine::Color _selectedColour = ui::kSelectedColour;
  engine::Color _unselectedColour = ui::kUnselectedColour;

  engine::Ref<engine::SceneObject> _leftPanel, _rightPanel;
  engine::Ref<engine::SceneObject> _uiButtonDetonate;
  engine::Ref<engine::Image> _roomButton, _menuButton, _slowmoButton;
  engine::Ref<engine::SceneObject> _uiControls, _uiSniperScope, _uiControlCentre, _uiControlSpeed;
  engine::Ref<engine::Image> _speedUp, _speedDown;
  engine::Ref<engine::SceneObject> _moveForward, _moveBackwards;
  engine::Ref<Tweening::WindowTween> _menuWindow, _roomWindow;
  /// The arcade window the broken arcade cabinet pops up.
  engine::Ref<Tweening::WindowTween> raptorUITween;
  /// The gravity panel and its toolbar button. The panel and the windows share the screen's
  /// middle, so one of them is open at a time.
  engine::Ref<UIGravity> _gravityPanel;
  engine::Ref<engine::Image> _gravityButton;
  bool _firstLoad = true;

  /// The open window ("UIIndex").
  int UIIndex() const { return _uiIndex; }
  void SetUIIndex(int index);

  void OnButtonClickShowMenu();
  void OnButtonClickShowRoom();
  void CloseUIWindow();
  void DeselectUI();
  void OnButtonClickCloseRoom();
  void EnableDetonation();
  void OnButtonClickSlowTime();
  /// The gravity toolbar button: opens or closes the gravity panel, closing an open window.
  void OnButtonClickGravity();
  void OnButtonClickLoadMenu();
  void ShowMoveForwardAndBackwardsControls(bool show);
  void ToggleControls();
  void ToggleControls(bool value);
  /// Both drone speed bars from its vertical velocity (m/s).
  void SpeedIndicator(bool droneAlive, float verticalVelocity);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Build();
  void HandleKeys();
  void ToggleControlsButton();
  void OnRemoteArmed();

  int _uiIndex = kNoWindow;
  bool _built = false;
};

}  // namespace Brakkon
