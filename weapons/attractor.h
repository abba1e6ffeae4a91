#pragma once
// Attractor: a hold-to-fire gravity well at the touched point. While the finger is held the
// same instance is initialised and used every frame: it follows the finger at the depth of
// the hold's first hit, runs its swirl and hum, flashes the room light, shakes the camera
// and pulls every rigid body within data.Radius towards itself with the same acceleration,
// data.Force, turning dummies it reaches into ragdolls. The player's customisation does not
// change it. Releasing stops the effects and frees the depth for the next hold.
//
// The swirl is the particle system on the direct child tagged "GravityEffect". Main thread
// only.

#include <string_view>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/render/particle_system.h"
#include "weapons/weapon.h"
#include "weapons/weapon_loop_sound.h"

namespace Brakkon {

class Attractor : public Weapon {
  BRAKKON_COMPONENT(Attractor)

 public:
  static constexpr std::string_view kEffectTag = "GravityEffect";
  /// Added to the room light's intensity every frame of a hold.
  static constexpr float kLightIntensity = 20;
  /// Bodies this close (m) to the well count as gathered in its start and stop events.
  static constexpr float kNearRadius = 1.5f;

  /// The depth (z) the well keeps during one hold; 0 while idle. A first hit at z <= 0 does
  /// not lock, so the depth then follows each frame's hit.
  float lockZ = 0;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("lockZ", &Attractor::lockZ);
  }

  /// Finds swirl and sound once, takes the hold's depth and moves to the hit at that depth.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Runs swirl and hum, pulls (SuckObjects), flashes the light, shakes the camera.
  void OnUseWeapon() override;
  /// Stops swirl and hum, unlocks the depth, tells the controller the hold has ended.
  void OnExitWeapon() override;
  /// Every collider within data.Radius, into the weapon controller's shared buffer: a body on
  /// the collider's own object is pulled at data.Force m/s² towards the well, a character
  /// there first falls over. How many colliders one pull reaches is the buffer's length.
  void SuckObjects();

  engine::ParticleSystem* Effect() const { return _particleSystem.Get(); }
  bool IsFiring() const { return _firing; }

 private:
  void FetchParts();
  /// Solid bodies within kNearRadius of the well.
  int BodiesNear();

  engine::Ref<engine::ParticleSystem> _particleSystem;
  WeaponLoopSound _audioSource;
  bool _fetched = false;
  bool _firing = false;
};

}  // namespace Brakkon
