#include "weapons/weapon_controller.h"

#include "ui/ui_weapon_buttons.h"

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "services/audio_controller.h"
#include "services/poolable.h"
#include "ui/ui_weapon_buttons.h"
#include "weapons/customisation_controller.h"

namespace Brakkon {

namespace {

bool IsLive(const Weapon* weapon) {
  return weapon && !weapon->GetSceneObject().IsDestroyQueued();
}

}  // namespace

void WeaponController::Awake() {
  Instance = this;
  Colliders.assign(static_cast<size_t>(std::max(0, collidersLength)), nullptr);
}

void WeaponController::Start() {
  if (startingWeapon.empty() || ActiveWeapon()) return;
  for (const engine::Ref<Weapon>& weapon : _weapons) {
    if (weapon && weapon->GetSceneObject().GetName() == startingWeapon) {
      SelectWeapon(weapon.Get());
      return;
    }
  }
  engine::Log::Error("WeaponController: the starting weapon '" + startingWeapon +
                     "' is not in the catalogue; no weapon is selected");
}

void WeaponController::OnEnable() {
  Weapon::onWeaponRemovedE.Subscribe(this, &WeaponController::RemoveWeapon);
  UIButtonWeapon::onWeaponSelectedE.Subscribe(this, &WeaponController::SelectWeapon);
  UIButtonDetonate::onDetonationInvokedE.Subscribe(this, &WeaponController::DetonateRemoteWeapon);
}

void WeaponController::OnDisable() {
  UIButtonWeapon::onWeaponSelectedE.Unsubscribe(this, &WeaponController::SelectWeapon);
  UIButtonDetonate::onDetonationInvokedE.Unsubscribe(this,
                                                     &WeaponController::DetonateRemoteWeapon);
  Weapon::onWeaponRemovedE.Unsubscribe(this, &WeaponController::RemoveWeapon);
}

void WeaponController::OnDestroy() {
  if (Instance.Get() == this) Instance = nullptr;
}

void WeaponController::SelectWeapon(Weapon* weapon) {
  _activeWeapon = weapon;
  // The player's stored values for `weapon`, if any; otherwise the old values stay but no
  // longer apply.
  CustomisationController* store = CustomisationController::instance.Get();
  customisationValuesAvailable = store && store->CustomisationExists(weapon);
  if (customisationValuesAvailable) customisationValues = store->GetCustomisationValues(weapon);
  SetAmmo();
  engine::EventLog::Write("weapon_selected",
                          {{"weapon", weapon ? weapon->GetSceneObject().GetName() : ""}});
  onWeaponSelectedZoomE.Raise(weapon != nullptr && weapon->IsScoped);
}

void WeaponController::SetAmmo() {
  Weapon* weapon = ActiveWeapon();
  if (!weapon || weapon->data.MaxAmmo <= 0) {
    onWeaponHasAmmoE.Raise(false);
    unlimited = true;
    return;
  }
  const int maxAmmo = weapon->data.MaxAmmo;
  onWeaponHasAmmoE.Raise(true);
  engine::EventLog::Write("ammo", {{"count", maxAmmo}});
  onWeaponAmmoE.Raise(maxAmmo);
  unlimited = false;
  selectedWeaponMaxAmmo = maxAmmo;
  SelectedWeaponCurrentAmmo = maxAmmo;
}

void WeaponController::FireWeapon(const engine::RaycastHit& hit) {
  Weapon* weapon = ActiveWeapon();
  if (!weapon) return;
  // Every request that gets this far is a new firing, even one refused below.
  Weapon::IncrementDamageId();
  if ((SelectedWeaponCurrentAmmo <= 0 || _reloading) && !unlimited) {
    PlayEmptyClick();
    _Reload();
    return;
  }
  switch (weapon->weaponType) {
    case Weapon::WeaponType::CONTROLLABLE:
      ControllableWeapon(hit);
      break;
    case Weapon::WeaponType::REMOTE:
      RemoteUseWeapon(hit);
      break;
    case Weapon::WeaponType::HOLDTOFIRE:
      HoldToUseWeapon(hit);
      break;
    default:
      DefaultUseWeapon(hit);
      break;
  }
}

void WeaponController::PlayEmptyClick() {
  if (emptyClick && AudioController::Controller)
    AudioController::Controller->PlaySound(emptyClick, 2, 1, false);
}

bool WeaponController::RefusedByInstanceLimit() {
  if (!InstanceLimitReached()) return false;
  PlayEmptyClick();
  return true;
}

bool WeaponController::InstanceLimitReached() {
  const int limit = ActiveWeapon()->data.MaximumInstances;
  return limit != -1 && ActiveWeaponCountInScene() >= limit;
}

Weapon* WeaponController::CreateInstance() {
  Weapon* weapon = ActiveWeapon();
  engine::InstantiateOptions options;
  options.keepName = true;
  Weapon* instance = GetEngine().Instantiate(*weapon, options);
  if (!instance) {
    engine::Log::Error("weapon template '" + weapon->GetSceneObject().GetName() +
                       "' could not be copied");
    return nullptr;
  }
  _instantiatedWeapon = instance;
  _activeWeaponsInScene.emplace_back(instance);
  engine::EventLog::Write("weapon_fired", {{"weapon", weapon->GetSceneObject().GetName()}});
  return instance;
}

void WeaponController::DefaultUseWeapon(const engine::RaycastHit& hit) {
  if (RefusedByInstanceLimit()) return;
  if (!CreateInstance()) return;
  InitialiseAndUseWeapon(hit);
}

void WeaponController::HoldToUseWeapon(const engine::RaycastHit& hit) {
  // A room reset destroys the running instance without ending the hold; such a request falls
  // through and finds or makes a live instance instead of using the destroyed one.
  if (_isFiring && IsLive(InstantiatedWeapon())) {
    InitialiseAndUseWeapon(hit);
    return;
  }
  _isFiring = true;
  const std::string& name = ActiveWeapon()->GetSceneObject().GetName();
  Weapon* found = nullptr;
  for (const engine::Ref<Weapon>& entry : _activeWeaponsInScene) {
    Weapon* w = entry.Get();
    if (IsLive(w) && w->GetSceneObject().GetName() == name) found = w;
  }
  if (found) {
    _instantiatedWeapon = found;
  } else if (!CreateInstance()) {
    _isFiring = false;
    return;
  }
  InitialiseAndUseWeapon(hit);
}

void WeaponController::RemoteUseWeapon(const engine::RaycastHit& hit) {
  if (RefusedByInstanceLimit()) return;
  InitialiseAndNoUseWeapon(hit);
  if (Weapon* charge = InstantiatedWeapon()) _activeRemoteWeaponsInScene.emplace_back(charge);
}

void WeaponController::ControllableWeapon(const engine::RaycastHit& hit) {
  if (ActiveWeapon()->weaponType != Weapon::WeaponType::CONTROLLABLE) return;
  if (RefusedByInstanceLimit()) return;
  InitialiseAndNoUseWeapon(hit);
  onWeaponSelectedZoomE.Raise(true);
}

void WeaponController::InitialiseAndUseWeapon(const engine::RaycastHit& hit) {
  Weapon* weapon = InstantiatedWeapon();
  if (!weapon) return;
  weapon->OnInitialiseWeapon(hit);
  // The weapon may have removed itself while initialising; use only what is still there.
  if ((weapon = InstantiatedWeapon())) weapon->OnUseWeapon();
}

void WeaponController::InitialiseAndNoUseWeapon(const engine::RaycastHit& hit) {
  _instantiatedWeapon = nullptr;
  Weapon* weapon = CreateInstance();
  if (!weapon) return;
  weapon->OnInitialiseWeapon(hit);
  // The HUD's move-forward and move-backward controls
  // (GameUI.ShowMoveForwardAndBackwardsControls(true)) connect here.
}

int WeaponController::ActiveWeaponCountInScene() {
  // Entries destroyed from outside (a scene change) no longer count.
  std::erase_if(_activeWeaponsInScene, [](const engine::Ref<Weapon>& w) { return !w; });
  Weapon* selected = ActiveWeapon();
  if (!selected) return 0;
  const std::string& name = selected->GetSceneObject().GetName();
  int count = 0;
  for (const engine::Ref<Weapon>& w : _activeWeaponsInScene)
    count += w->GetSceneObject().GetName() == name;
  return count;
}

void WeaponController::RemoveWeapon(Weapon* weapon) {
  if (!weapon) return;
  if (weapon->weaponType == Weapon::WeaponType::HOLDTOFIRE) {
    // The instance stays for the next hold.
    _isFiring = false;
    return;
  }
  const auto it = std::find(_activeWeaponsInScene.begin(), _activeWeaponsInScene.end(),
                            engine::Ref<Weapon>(weapon));
  if (it != _activeWeaponsInScene.end()) _activeWeaponsInScene.erase(it);
  // Pooled instances go back to their pool; everything else (also a Poolable copy that never
  // came from a pool) is destroyed at the end of the frame.
  Poolable::TryPool(weapon->GetSceneObject());
}

void WeaponController::RemoveAllWeapons() {
  // Switched off at once, so that nothing in flight strikes the room of a reset in this
  // frame's physics steps; deleted at the end of the frame.
  for (const engine::Ref<Weapon>& w : _activeWeaponsInScene) {
    if (Weapon* weapon = w.Get()) {
      weapon->GetSceneObject().SetActive(false);
      GetEngine().Destroy(weapon->GetSceneObject());
    }
  }
  _activeWeaponsInScene.clear();
  _activeRemoteWeaponsInScene.clear();
}

void WeaponController::StopFiringWeapon() {
  if (!ActiveWeapon() || !_isFiring) return;
  Weapon* weapon = InstantiatedWeapon();
  if (!IsLive(weapon)) {
    // The running instance is gone (a room reset): nothing is left to stop.
    _isFiring = false;
    return;
  }
  weapon->OnExitWeapon();
}

void WeaponController::_Reload() {
  if (_reloading) return;
  if (!IsActiveAndEnabled()) return;  // a routine could not run; do not block firing forever
  _reloading = true;
  StopFiringWeapon();
  StartRoutine(Reload());
}

engine::Routine WeaponController::Reload() {
  Weapon* weapon = ActiveWeapon();
  const float t = weapon ? weapon->data.ReloadTime : 0.0f;
  engine::EventLog::Write("reload_started", {{"time", t}});
  if (t > 0) onWeaponReloadingE.Raise(t);
  if (weapon && weapon->data.ReloadAudio && AudioController::Controller)
    AudioController::Controller->PlaySound(weapon->data.ReloadAudio, 2, 1, false);
  co_await engine::WaitSeconds(t);
  // The magazine of whatever is selected now: a new selection during the reload counts.
  SelectedWeaponCurrentAmmo = selectedWeaponMaxAmmo;
  engine::EventLog::Write("ammo", {{"count", selectedWeaponMaxAmmo}});
  onWeaponAmmoE.Raise(selectedWeaponMaxAmmo);
  _reloading = false;
}

void WeaponController::DetonateRemoteWeapon() {
  StartRoutine(_DetonateRemoteWeapon());
}

engine::Routine WeaponController::_DetonateRemoteWeapon() {
  // A copy: each charge leaves the list while the loop runs.
  const std::vector<engine::Ref<Weapon>> charges = _activeRemoteWeaponsInScene;
  for (const engine::Ref<Weapon>& ref : charges) {
    Weapon* charge = ref.Get();
    if (!charge) continue;
    charge->OnUseWeapon();
    std::erase(_activeRemoteWeaponsInScene, ref);
    if ((charge = ref.Get())) charge->OnExitWeapon();
  }
  co_await engine::NextFrame();
}

}  // namespace Brakkon
