#pragma once
// Earthquake: shakes the whole room for _duration seconds. The tap only starts it; it is
// centred on the world origin wherever the player aimed. The camera rocks, every dummy of the
// room staggers, and every _duration / 8 seconds a pulse kicks each rigid body within Radius
// of the origin (once per object, and only bodies on a collider's own object) with a random
// impulse of at most _magnitude x Force (N·s); a kicked dummy falls as a ragdoll with a
// chance of one in ten. At the end the quake removes itself and the dummies stop staggering.
// Main thread only.

#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/render/particle_system.h"
#include "weapons/weapon.h"

namespace engine {
class Collider;
}  // namespace engine

namespace Brakkon {

class Earthquake : public Weapon {
  BRAKKON_COMPONENT(Earthquake)

 public:
  /// Bodies one pulse kicks before its list of kicked objects grows.
  static constexpr int kMaxBodies = 2048;

  /// Multiplier of the kicks.
  float _magnitude = 5;
  /// Length of the quake, game seconds; pulses come every _duration / 8 seconds.
  float _duration = 6;
  /// Dust stirred up while the quake lasts (a looping particle system), if any.
  engine::Ref<engine::ParticleSystem> dust;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("_magnitude", &Earthquake::_magnitude);
    f("_duration", &Earthquake::_duration);
    f("dust", &Earthquake::dust);
  }

  /// Puts the quake at the world origin; the hit is ignored.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// The rumble, the quake's timeline and the dummies' stagger.
  void OnUseWeapon() override;
  /// Removes the quake (ending its pulses), then the dummies stop staggering.
  void OnExitWeapon() override;

  /// Switches the earthquake animation of every dummy of the room that still exists.
  static void SetCharactersEarthquakeAnimation(bool enableEarthquakeAnimation);
  /// One pulse's kicks. Returns how many bodies were kicked.
  int Kick();

  void Awake() override;

 private:
  engine::Routine StartEarthquake();
  /// One pulse, which schedules the next.
  engine::Routine Impact();

  /// The objects already kicked in the current pulse.
  std::vector<engine::SceneObject*> _rigidbodiesForced;
  int _pulse = 0;
};

}  // namespace Brakkon
