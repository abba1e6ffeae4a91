#pragma once
// Propellor: one rotor of the drone. Every physics step it pushes the drone's body up at its
// own position (four rotors at throttle 1 carry the drone, its rope and half of what hangs on
// it against the current gravity); every frame it spins its model. Hits while it turns take
// health: below 80 % it smokes, below 40 % it burns, at 0 it breaks off (an effect, a sound,
// the rotor hidden) and tells the drone. Main thread only.

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"

namespace engine {
struct Collision;
}  // namespace engine

namespace Brakkon {

class Drone;

class Propellor : public engine::Component {
  BRAKKON_COMPONENT(Propellor)

 public:
  /// The drone's body; found on the parents when not set.
  engine::Ref<engine::RigidBody> droneRB;
  /// Spin of the model, degrees per second at throttle 1.
  float speed = 10;
  float health = 10;
  float currentHealth = 10;
  engine::Ref<engine::ParticleSystem> smokePs, firePs;
  /// Spawned where the rotor breaks off (a plain copy that removes itself), if set.
  engine::Ref<engine::SceneObject> destroyedEffect;
  engine::AudioClipHandle destroySound;
  /// The model that spins (a child); the rotor's own object when not set.
  engine::Ref<engine::Transform> model;
  /// The rotor's throttle, written by the drone every physics step; 1 hovers.
  float verticalVelocity = 1;

  template <class F>
  static void DeclareFields(F& f) {
    f("droneRB", &Propellor::droneRB);
    f("speed", &Propellor::speed);
    f("health", &Propellor::health);
    f("smokePs", &Propellor::smokePs);
    f("firePs", &Propellor::firePs);
    f("destroyedEffect", &Propellor::destroyedEffect);
    f("destroySound", &Propellor::destroySound);
    f("model", &Propellor::model);
    f("verticalVelocity", &Propellor::verticalVelocity);
  }

  /// A hit on this rotor's collider, seen from the drone.
  void Damage(const engine::Collision& collision);
  /// Breaks the rotor off.
  void Destroy();
  bool Broken() const { return _broken; }
  /// The lift (N, world up) this rotor gives now.
  float Lift() const;

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  Drone* TheDrone() const;
  bool _broken = false;
};

}  // namespace Brakkon
