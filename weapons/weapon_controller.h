#pragma once
// WeaponController: the player's arsenal at run time. It holds the selected weapon template,
// makes the instances fire requests need (reusing the one running instance of a hold-to-fire
// weapon), keeps the live instances and limits how many of each exist, counts and reloads the
// selected weapon's ammunition and detonates launched remote charges. It neither aims nor
// decides when to fire (InputController does) nor knows what a weapon does (Weapon does).
//
// Instances are named exactly like their template and matched to the selected template by
// that name, so two templates with one name count as one weapon. One controller lives in the
// room scene, outside the spawned room. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"
#include "weapons/weapon.h"

namespace Brakkon {

/// The force and radius the player chose for one weapon.
struct CustomisationValues {
  float Force = 0;
  float Radius = 0;

  template <class F>
  static void DeclareFields(F& f) {
    f("Force", &CustomisationValues::Force);
    f("Radius", &CustomisationValues::Radius);
  }
};

class WeaponController : public engine::Component {
  BRAKKON_COMPONENT(WeaponController)

 public:
  /// The scene's controller, set when it is created; empty once it is destroyed.
  static inline engine::Ref<WeaponController> Instance;

  /// Selection changed; true when the view should zoom (a scoped weapon is selected, or a
  /// controllable weapon was launched).
  static inline engine::Event<bool> onWeaponSelectedZoomE;
  /// Whether the selected weapon counts ammunition.
  static inline engine::Event<bool> onWeaponHasAmmoE;
  /// A reload started; its length in game seconds.
  static inline engine::Event<float> onWeaponReloadingE;
  /// The rounds now available (on selection and at the end of a reload).
  static inline engine::Event<int> onWeaponAmmoE;

  /// The catalogue of weapon templates (scene data).
  std::vector<engine::Ref<Weapon>> _weapons;
  /// Length of the Colliders buffer (scene data).
  int32_t collidersLength = 256;
  /// The name of the catalogue's weapon selected when the scene starts, so that a player's
  /// first tap fires (scene data; empty: none).
  std::string startingWeapon;
  /// Played when a tap is refused: an empty magazine, a reload, the instance limit (scene
  /// data; may be empty).
  engine::AudioClipHandle emptyClick;
  /// A shared result buffer for sphere-overlap queries that must not allocate (the attractor
  /// and the black hole); its length bounds how many colliders one such query reports.
  std::vector<engine::Collider*> Colliders;

  /// Magazine size of the selected weapon.
  int32_t selectedWeaponMaxAmmo = 0;
  /// Rounds left; lowered by Weapon::RemoveAmmo (and may go below zero there).
  int32_t SelectedWeaponCurrentAmmo = 0;
  /// The selected weapon counts no ammunition.
  bool unlimited = false;
  CustomisationValues customisationValues;
  /// Whether customisationValues apply to the selected weapon.
  bool customisationValuesAvailable = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("_weapons", &WeaponController::_weapons);
    f("collidersLength", &WeaponController::collidersLength);
    f("startingWeapon", &WeaponController::startingWeapon);
    f("emptyClick", &WeaponController::emptyClick);
  }

  /// The selected weapon template (never an instance), or nullptr.
  Weapon* ActiveWeapon() const { return _activeWeapon.Get(); }
  const std::vector<engine::Ref<Weapon>>& GetWeapons() const { return _weapons; }
  /// The instance most recently created or reused.
  Weapon* InstantiatedWeapon() const { return _instantiatedWeapon.Get(); }
  /// Live instances in creation order, and the remote charges waiting for detonation.
  const std::vector<engine::Ref<Weapon>>& ActiveWeaponsInScene() const {
    return _activeWeaponsInScene;
  }
  const std::vector<engine::Ref<Weapon>>& ActiveRemoteWeaponsInScene() const {
    return _activeRemoteWeaponsInScene;
  }
  bool IsFiring() const { return _isFiring; }
  bool IsReloading() const { return _reloading; }

  /// Makes `weapon` (a template, or nullptr for none) the selection and refills its magazine.
  void SelectWeapon(Weapon* weapon);
  /// Loads the selected weapon's full magazine and announces it.
  void SetAmmo();
  /// A fire request with the aiming ray's hit (empty when the ray met nothing).
  void FireWeapon(const engine::RaycastHit& hit);
  /// Ends the running hold-to-fire instance; harmless when none runs.
  void StopFiringWeapon();

  void DefaultUseWeapon(const engine::RaycastHit& hit);
  void HoldToUseWeapon(const engine::RaycastHit& hit);
  void RemoteUseWeapon(const engine::RaycastHit& hit);
  void ControllableWeapon(const engine::RaycastHit& hit);
  void InitialiseAndUseWeapon(const engine::RaycastHit& hit);
  void InitialiseAndNoUseWeapon(const engine::RaycastHit& hit);

  /// Live instances of the selected template.
  int ActiveWeaponCountInScene();
  /// An instance announced its removal (handler of Weapon::onWeaponRemovedE).
  void RemoveWeapon(Weapon* weapon);
  /// Destroys every live instance (room reset). Selection and ammunition stay.
  void RemoveAllWeapons();
  /// Starts a reload unless one is running.
  void _Reload();
  /// Uses every launched remote charge, in launch order, in this frame.
  void DetonateRemoteWeapon();

  void Awake() override;
  /// Selects startingWeapon unless a weapon was selected before the first frame.
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Routine Reload();
  engine::Routine _DetonateRemoteWeapon();
  /// True when the selected template may not have another live instance now.
  bool InstanceLimitReached();
  /// InstanceLimitReached, and the refused tap's click when it is.
  bool RefusedByInstanceLimit();
  void PlayEmptyClick();
  /// A copy of the selected template, named like it, recorded as the current instance.
  Weapon* CreateInstance();

  std::vector<engine::Ref<Weapon>> _activeWeaponsInScene;
  std::vector<engine::Ref<Weapon>> _activeRemoteWeaponsInScene;
  engine::Ref<Weapon> _activeWeapon;
  engine::Ref<Weapon> _instantiatedWeapon;
  bool _isFiring = false;
  bool _reloading = false;
};

}  // namespace Brakkon
