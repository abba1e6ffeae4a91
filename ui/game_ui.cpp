/*
 * Runs the in-game HUD: its windows, buttons, weapon controls, speed bars and keyboard shortcuts.
 * Button handlers and events from rooms, weapons and tweens change which elements show, and events
 * raised here pass joystick, zoom and slow-motion changes on to other systems. SetUIIndex is the
 * single route for switching windows, with _uiIndex as the shared record of which one is open.
 * Update polls the remote charges and the flying drone each frame, so those elements follow the
 * game state without an event.
 */
#include "ui/game_ui.h"

#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/ui/button.h"
#include "ui/joystick.h"
#include "ui/menu_controller.h"
#include "ui/tweens.h"
#include "ui/ui_buttons.h"
#include "ui/ui_gravity.h"
#include "ui/ui_weapon_buttons.h"
#include "weapons/drone.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"
#include "world/camera_controller.h"
#include "world/room_controller.h"

namespace Brakkon {

namespace {
// These helpers skip an empty reference, so a HUD lacking an element still works.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}
void Colour(const engine::Ref<engine::Image>& image, engine::Color colour) {
  if (engine::Image* i = image.Get()) i->color = colour;
}
// Reads the object's own flag, not its parents', and an empty reference counts as inactive.
bool IsActive(const engine::Ref<engine::SceneObject>& object) {
  engine::SceneObject* o = object.Get();
  return o && o->IsActiveSelf();
}
// Keys go through the button itself, so a shortcut runs what the button runs.
void Press(const engine::SceneObject* object) {
  if (!object) return;
  if (auto* button = object->GetComponent<engine::Button>()) button->Press();
}
}  // namespace

void GameUI::Awake() {
  if (!instance) instance = this;
}

void GameUI::OnEnable() {
  // The elements are built before the subscriptions, because the handlers work on them.
  if (!_built) Build();
  RoomController::onResetRoomE.Subscribe(this, &GameUI::OnButtonClickCloseRoom);
  UIButtonControl::onButtonPressedE.Subscribe(this, &GameUI::ToggleControlsButton);
  WeaponController::onWeaponSelectedZoomE.Subscribe(this, &GameUI::ToggleControls);
  Tweening::UIButtonTriggerTween::onExitTweenE.Subscribe(this, &GameUI::DeselectUI);
}

void GameUI::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &GameUI::OnButtonClickCloseRoom);
  UIButtonControl::onButtonPressedE.Unsubscribe(this, &GameUI::ToggleControlsButton);
  WeaponController::onWeaponSelectedZoomE.Unsubscribe(this, &GameUI::ToggleControls);
  Tweening::UIButtonTriggerTween::onExitTweenE.Unsubscribe(this, &GameUI::DeselectUI);
}

void GameUI::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

void GameUI::SetUIIndex(int index) {
  if (index == _uiIndex) return;
  // One window at a time: the one open closes as the other opens.
  Tweening::WindowTween* windows[] = {nullptr, _menuWindow.Get(), _roomWindow.Get()};
  // Slots match the window indexes, with slot 0 empty for no window. TriggerTransition(true)
  // closes and false opens; the IsOpen checks keep a window from being sent where it already is.
  for (int i = 1; i <= 2; ++i)
    if (windows[i] && windows[i]->IsOpen() && i != index) windows[i]->TriggerTransition(true);
  if (index > 0 && index <= 2 && windows[index] && !windows[index]->IsOpen())
    windows[index]->TriggerTransition(false);
  UIGravity* gravity = _gravityPanel.Get();
  // Opening a window also puts away a visible gravity panel. Closing skips this, which
  // OnButtonClickGravity relies on.
  if (index != kNoWindow && gravity && gravity->GetSceneObject().IsActiveSelf() && _gravityButton)
    gravity->ToggleButton(*_gravityButton);
  _uiIndex = index;
  if (auto* animator = GetComponent<engine::Animator>()) animator->SetInteger("UIIndex", index);
  engine::EventLog::Write("hud_window", {{"index", index}});
}

void GameUI::OnButtonClickShowMenu() {
  if (_uiIndex == kMenuWindow) {
    CloseUIWindow();
    return;
  }
  SetUIIndex(kMenuWindow);
  Colour(_roomButton, _unselectedColour);
  Colour(_menuButton, _selectedColour);
  // Listeners hear only of the first time this HUD opens the menu.
  if (_firstLoad) {
    onMenuShowUIE.Raise();
    _firstLoad = false;
  }
}

void GameUI::OnButtonClickShowRoom() {
  if (_uiIndex == kRoomWindow) {
    CloseUIWindow();
    return;
  }
  SetUIIndex(kRoomWindow);
  Colour(_menuButton, _unselectedColour);
  Colour(_roomButton, _selectedColour);
}

void GameUI::CloseUIWindow() {
  SetUIIndex(kNoWindow);
  // SetUIIndex does not touch the button colours, so closing has to clear the highlight
  // separately.
  DeselectUI();
}

void GameUI::DeselectUI() {
  Colour(_menuButton, _unselectedColour);
  Colour(_roomButton, _unselectedColour);
}

void GameUI::OnButtonClickCloseRoom() {
  CloseUIWindow();
  SetActive(_uiButtonDetonate, false);
}

// Shows the button at once, but Update decides again each frame and hides it if no live remote
// charge is listed.
void GameUI::EnableDetonation() {
  SetActive(_uiButtonDetonate, true);
}

void GameUI::OnButtonClickSlowTime() {
  // The state is read before the event is raised, since a listener may change the time scale. At
  // scale 1 it raises true and the button takes the selected colour.
  const bool slowed = GetEngine().GetClock().TimeScale() != 1.0f;
  onSlowTimeE.Raise(!slowed);
  Colour(_slowmoButton, slowed ? _unselectedColour : _selectedColour);
}

void GameUI::OnButtonClickGravity() {
  UIGravity* gravity = _gravityPanel.Get();
  engine::Image* button = _gravityButton.Get();
  if (!gravity || !button) return;
  // An open window closes first when the panel is about to appear. That call passes kNoWindow, so
  // it leaves the panel alone and the toggle below happens once.
  if (!gravity->GetSceneObject().IsActiveSelf() && _uiIndex != kNoWindow) CloseUIWindow();
  gravity->ToggleButton(*button);
}

void GameUI::OnButtonClickLoadMenu() {
  if (MenuController* menu = MenuController::controller.Get()) menu->LoadScene(SceneName::Menu);
}

void GameUI::ShowMoveForwardAndBackwardsControls(bool show) {
  SetActive(_moveForward, show);
  SetActive(_moveBackwards, show);
}

void GameUI::ToggleControlsButton() {
  if (!IsActive(_uiControls)) {
    ToggleControls(true);
    return;
  }
  ToggleControls(false);
  WeaponController* weapons = WeaponController::Instance.Get();
  Weapon* placed = weapons ? weapons->InstantiatedWeapon() : nullptr;
  // Leaving the controls by the button also ends a placed controllable weapon. ToggleControls
  // alone does not, so the zoom event that calls it directly leaves the weapon running.
  if (placed && placed->weaponType == Weapon::WeaponType::CONTROLLABLE) placed->OnExitWeapon();
}

void GameUI::ToggleControls(bool value) {
  onJoystickE.Raise(value);
  SetActive(_uiControls, value);
  SetActive(_leftPanel, !value);
  SetActive(_rightPanel, !value);
  // Hidden in both directions; only a controllable weapon brings it back further down.
  SetActive(_uiControlSpeed, false);
  engine::EventLog::Write("controls_mode", {{"on", value}});
  if (!value) {
    if (CameraController* camera = CameraController::instance.Get()) camera->ResetCamera();
    onWeaponZoomE.Raise(false);
    ShowMoveForwardAndBackwardsControls(false);
    return;
  }
  WeaponController* weapons = WeaponController::Instance.Get();
  Weapon* active = weapons ? weapons->ActiveWeapon() : nullptr;
  // With no active weapon the controls still show, but the scope and centre keep their previous
  // state.
  if (!active) return;
  SetActive(_uiSniperScope, active->IsScoped);
  SetActive(_uiControlCentre, !active->IsScoped);
  onWeaponZoomE.Raise(active->IsScoped);
  const bool controllable = active->weaponType == Weapon::WeaponType::CONTROLLABLE;
  // Overrides the choice made above: a controllable weapon gets the speed bars instead of the
  // centre.
  if (controllable) SetActive(_uiControlCentre, false);
  SetActive(_uiControlSpeed, controllable);
  // The forward and back buttons appear only if a drone is already in flight at this moment.
  if (controllable && Drone::flying) ShowMoveForwardAndBackwardsControls(true);
}

void GameUI::SpeedIndicator(bool droneAlive, float v) {
  engine::Image* up = _speedUp.Get();
  engine::Image* down = _speedDown.Get();
  if (!up || !down) return;
  // Only one bar is filled at a time, by the size of v: -0.4 empties the up bar and fills the down
  // bar to 0.4. No drone or zero speed empties both.
  if (!droneAlive || v == 0) {
    up->SetFillAmount(0);
    down->SetFillAmount(0);
  } else if (v > 0) {
    down->SetFillAmount(0);
    up->SetFillAmount(v);
  } else {
    up->SetFillAmount(0);
    down->SetFillAmount(-v);
  }
}

void GameUI::Update() {
  HandleKeys();
  // Shown while a remote charge waits for its detonation, hidden once none is left.
  const WeaponController* weapons = WeaponController::Instance.Get();
  bool armed = false;
  if (weapons)
    for (const auto& remote : weapons->ActiveRemoteWeaponsInScene())
      armed = armed || static_cast<bool>(remote);
  // The list may hold references to charges that are gone, so only live ones count, and the object
  // is touched only when the answer changes.
  if (armed != IsActive(_uiButtonDetonate)) SetActive(_uiButtonDetonate, armed);
  if (IsActive(_uiControlSpeed)) {
    const Drone* flying = Drone::flying.Get();
    SpeedIndicator(flying != nullptr, flying ? flying->verticalVelocity : 0);
  }
}

void GameUI::HandleKeys() {
  const engine::Input& input = GetEngine().GetInput();
  engine::SceneObject& self = GetSceneObject();
  if (input.GetKeyDown(engine::Key::Escape)) Press(self.Find("Right Panel/Menu"));
  if (input.GetKeyDown(engine::Key::Space)) Press(self.Find("Right Panel/SlowMotion"));
  if (input.GetKeyDown(engine::Key::R)) Press(self.Find("Right Panel/Reset"));
  constexpr engine::Key kGroupKeys[] = {engine::Key::Num1, engine::Key::Num2, engine::Key::Num3,
                                        engine::Key::Num4, engine::Key::Num5};
  // Key 1 maps to group value 0, and so on. The key table has five entries, so kGroupCount must
  // not exceed five. Buttons are found by group name, so renaming one in the HUD breaks its key
  // without an error.
  for (int i = 0; i < kGroupCount; ++i)
    if (input.GetKeyDown(kGroupKeys[i]))
      Press(self.Find(std::string("Left Panel/Groups/") +
                      std::string(NameOf(static_cast<GroupName>(i)))));
}

}  // namespace Brakkon
