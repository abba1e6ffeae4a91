#pragma once
// Weapon: the abstract base of every weapon. A weapon template is a template object carrying
// one Weapon component; the WeaponController copies it for each use and drives the copy
// through the virtual operations below:
//
//   OnInitialiseWeapon(hit)  prepare for one use (every frame for hold-to-fire weapons)
//   OnUseWeapon()            act (not at launch for REMOTE and CONTROLLABLE weapons)
//   OnExitWeapon()           finish; the base asks the controller to remove the instance
//
// The base also gives what most weapons share: the damage id, ammunition use, timed
// removal, force and radius with the player's customisation, and the explosion with its
// blast. Main thread only.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/vec.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "weapons/weapon_data.h"

namespace Brakkon {

class Weapon : public engine::Component {
  BRAKKON_COMPONENT(Weapon)

 public:
  /// The firing path the controller and the input take for this weapon.
  enum class WeaponType : int32_t { DEFAULT = 0, HOLDTOFIRE = 1, REMOTE = 2, CONTROLLABLE = 3 };

  /// An instance is done and asks to be removed (the weapon controller listens).
  static inline engine::Event<Weapon*> onWeaponRemovedE;
  /// Rounds left after a shot, clamped to 0..MaxAmmo.
  static inline engine::Event<int> onWeaponAmmoE;

  /// The id of the current firing: raised once per fire request and per ripper bounce, never
  /// lowered. A knocked-down character ignores hits until the id moves past the one it saw.
  static uint64_t DamageId() { return _damageId; }
  static void IncrementDamageId() { ++_damageId; }

  WeaponType weaponType = WeaponType::DEFAULT;
  /// The template's tuning, copied unchanged into each instance.
  WeaponData data;
  /// The instance's body; set in the template, or fetched by the subclass when missing.
  engine::Ref<engine::RigidBody> rb;
  /// Aims through the sniper reticle and makes the view zoom.
  bool IsScoped = false;
  /// Set when the instance has left the room into space: subclasses then remove it quietly.
  bool InSpace = false;
  /// Offset added to the aim point when IsDeviated is set (rapid-fire bullets).
  engine::Vec3 Deviation;
  bool IsDeviated = false;
  /// Seconds of game time TimedRemoval waits.
  float timeToRemove = 4;
  /// Set by Explode; later Explode calls on this instance do nothing.
  bool HasExploded = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("weaponType", &Weapon::weaponType);
    f("data", &Weapon::data);
    f("rb", &Weapon::rb);
    f("IsScoped", &Weapon::IsScoped);
    f("InSpace", &Weapon::InSpace);
    f("Deviation", &Weapon::Deviation);
    f("IsDeviated", &Weapon::IsDeviated);
    f("timeToRemove", &Weapon::timeToRemove);
    f("HasExploded", &Weapon::HasExploded);
  }

  int MaxAmmo() const { return data.MaxAmmo; }
  float ReloadTime() const { return data.ReloadTime; }
  float FireRate() const { return data.FireRate; }
  /// The blast radius (m): the player's value while the selected weapon has customisation
  /// values and this weapon's data allows them, else data.Radius. Read afresh on each call.
  float Radius() const;
  /// The blast force (N), by the same rule as Radius.
  float Force() const;

  // ---- Virtual operations ----

  /// Prepares the instance for one use from the fire request's ray hit (an empty hit when the
  /// ray met nothing).
  virtual void OnInitialiseWeapon(const engine::RaycastHit& hit) = 0;
  /// Performs the action.
  virtual void OnUseWeapon() = 0;
  /// Ends one use. The base removes every weapon but a hold-to-fire one, which overrides this
  /// to stop its effect and call RemoveWeapon itself.
  virtual void OnExitWeapon();
  /// Starts the blast routine (_BlastBreakObjects) at the weapon's position.
  virtual void BlastBreakObjects();

  // ---- Shared behaviour ----

  /// Raises onWeaponRemovedE(this) if anyone listens.
  void RemoveWeapon();
  /// Waits timeToRemove game seconds, then calls OnExitWeapon.
  engine::Routine TimedRemoval();
  /// Uses one shot's rounds from the controller's magazine and announces what is left; an
  /// emptied magazine plays `clip` (when `cooldown`) and starts the controller's reload.
  void RemoveAmmo(const engine::AudioClipHandle& clip, bool cooldown);
  /// The explosion: effect, sound, light flash, camera shake and blast. Once per instance.
  void Explode();
  /// One shake of the main camera: magnitude / 400, roughness 10, fades of 0.5 s.
  void ShakeCamera(float magnitude);
  /// Applies the blast centred on the weapon to one collider: exactly one rule, the first
  /// that matches.
  void BreakApart(engine::Collider& _collider);
  /// The same for a blast centred at `centre` (a beam's or an effect's point, the explosion's
  /// own position): the rule every BlastWalk of a weapon passes.
  void BreakApart(engine::Collider& _collider, const engine::Vec3& centre);

 protected:
  /// The explosion's routine: flash, shake, blast, then OnExitWeapon one frame later.
  engine::Routine _Explode();
  /// The blast's routine: one BlastWalk at the weapon's position; ends a frame later.
  engine::Routine _BlastBreakObjects();

 private:
  /// True when the no-oxygen effect replaces the explosion (and the camera stays still).
  bool UsesNoOxygenExplosion() const;

  static inline uint64_t _damageId = 0;
};

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::Weapon::WeaponType> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 4> kNames = {"DEFAULT", "HOLDTOFIRE", "REMOTE",
                                                             "CONTROLLABLE"};
  static constexpr std::array<Brakkon::Weapon::WeaponType, 4> kValues = {
      Brakkon::Weapon::WeaponType::DEFAULT, Brakkon::Weapon::WeaponType::HOLDTOFIRE,
      Brakkon::Weapon::WeaponType::REMOTE, Brakkon::Weapon::WeaponType::CONTROLLABLE};
};
