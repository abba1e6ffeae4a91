#pragma once
// Drone: the controllable weapon. A tap places a quadcopter near the tapped point (moved
// towards the camera until it has 1.5 m of room, or removed when it finds none) and the HUD
// switches to flight controls. The stick (x sideways, y throttle), the forward/back buttons
// (z), the swipe pad (throttle and sideways offsets) and, on a desktop, the keys (WASD or
// arrows to move, Q up, E down) fly it; the fire control shoots and releases the harpoon.
// Four rotors (Propellor) hold it up against the current gravity; after it has lost
// `_numPropellorDestroyedBeforeDroneDestroyed` of them it explodes. Main thread only.
//
// A looping motor hum plays while the drone flies; its pitch and loudness follow the rotors'
// throttle, and it stops when the drone is put away or explodes.
//
// Events: drone_placed (position), propeller_lost (count, the rotors lost so far),
// drone_exploded (position).

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/math/vec.h"
#include "engine/physics/physics_types.h"
#include "engine/render/particle_system.h"
#include "weapons/drone_harpoon.h"
#include "weapons/weapon.h"
#include "weapons/weapon_loop_sound.h"

namespace Brakkon {

class Propellor;

class Drone : public Weapon {
  BRAKKON_COMPONENT(Drone)

 public:
  /// Set when a drone explodes; the input clears it on the next press, so the release of the
  /// touch in progress does not place a new drone at once.
  static inline bool exploded = false;
  /// The drone the flight controls steer (the swipe pad's and the speed bars').
  static inline engine::Ref<Drone> flying;

  /// What counts as an obstacle when placing the drone.
  engine::LayerMask layersToCheck = engine::kDefaultRaycastLayers;
  /// Throttle and sideways offsets from the swipe pad, about -1..1.
  float verticalVelocity = 0;
  float horizontalVelocity = 0;
  /// The forward/back buttons' value, copied every physics step.
  float forwardVelocity = 0;
  /// Found on the children when created.
  std::vector<Propellor*> propellors;
  engine::Ref<DroneHarpoon> harpoon;
  /// Sparks at a rotor's contact point, if set.
  engine::Ref<engine::ParticleSystem> sparks;
  /// The motor's looping hum (a sound of the game's set, e.g. "drone_motor"; may be empty).
  engine::AudioClipHandle motorAudio;
  /// Extra weight the rotors carry: the rope and half of the harpooned body.
  float additionalMass = 0;
  int32_t _numPropellorDestroyedBeforeDroneDestroyed = 2;
  int32_t _numPropellorLeftBeforeDroneDestroyed = 2;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("layersToCheck", &Drone::layersToCheck);
    f("harpoon", &Drone::harpoon);
    f("sparks", &Drone::sparks);
    f("motorAudio", &Drone::motorAudio);
    f("_numPropellorDestroyedBeforeDroneDestroyed",
      &Drone::_numPropellorDestroyedBeforeDroneDestroyed);
  }

  /// The stick and buttons this step: the HUD's stick and forward/back value with the
  /// desktop keys added, each clamped to -1..1.
  static engine::Vec3 FlightInput();

  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// The drone has no use action.
  void OnUseWeapon() override {}
  void OnExitWeapon() override;

  /// The fire control: true shoots or releases the harpoon.
  void WeaponFired(bool shootStart);
  /// A rotor broke off.
  void PropellorDestroyed();
  /// Rotors lost so far.
  int PropellorsLost() const;
  /// Moves the drone towards the camera until it has room; false when it never had.
  bool CheckTooClose();
  /// The motor hum: whether it sounds, and its pitch and volume before the time scale.
  bool MotorHumming() const { return _motor.IsPlaying(); }
  float MotorPitch() const { return _motorPitch; }
  float MotorVolume() const { return _motorVolume; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  bool _exited = false;
  /// Keys held this frame (x sideways, y up, z forward), read in Update.
  static inline engine::Vec3 _keys{0, 0, 0};
  engine::ScopedSubscription _fireListening;
  /// Eases the hum towards the throttle `u` of this physics step.
  void UpdateMotorSound(float u, float gravity, float dt);

  WeaponLoopSound _motor;
  float _motorPitch = 1;
  float _motorVolume = 1;
};

}  // namespace Brakkon
