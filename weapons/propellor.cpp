/*
 * Turns one throttle value, verticalVelocity, into lift on the drone's body each physics step and
 * into spin of a model each frame. Damage lowers currentHealth by an amount worked out from the
 * frame time and the impact speed, and hands over to Destroy at zero. Destroy sets _broken, which
 * ends lift, spin and further damage. Awake must resolve droneRB first, since both the body and
 * its Drone are reached through it.
 */
#include "weapons/propellor.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/physics/collision.h"
#include "services/audio_controller.h"
#include "weapons/drone.h"
#include "weapons/drone_flight.h"
#include "world/gravity_controller.h"

namespace Brakkon {

void Propellor::Awake() {
  currentHealth = health;
  if (!droneRB) droneRB = GetSceneObject().GetComponentInParent<engine::RigidBody>();
}

Drone* Propellor::TheDrone() const {
  engine::RigidBody* body = droneRB.Get();
  return body ? body->GetSceneObject().GetComponent<Drone>() : nullptr;
}

float Propellor::Lift() const {
  if (_broken) return 0;
  const engine::RigidBody* body = droneRB.Get();
  const Drone* drone = TheDrone();
  const float mass = (body ? body->mass : 0) + (drone ? drone->additionalMass : 0);
  return drone_flight::RotorLift(verticalVelocity, GravityController::StaticGravity, mass);
}

void Propellor::FixedUpdate() {
  engine::RigidBody* body = droneRB.Get();
  if (_broken || !body || body->isKinematic) return;
  // Pushing at the rotor's own position lets unequal throttles tilt the body as well as raise it.
  body->AddForceAtPosition({0, Lift(), 0}, GetTransform().GetPosition());
}

void Propellor::Update() {
  if (_broken) return;
  engine::Transform& spun = model ? *model.Get() : GetTransform();
  float degrees = speed * GetEngine().GetClock().DeltaTime();
  // When weightless the throttle is left out and the model turns at full speed.
  if (!drone_flight::Weightless(GravityController::StaticGravity)) degrees *= verticalVelocity;
  spun.Rotate({0, degrees, 0});
}

void Propellor::Damage(const engine::Collision& collision) {
  if (_broken || verticalVelocity < 0.5f) return;
  currentHealth -= drone_flight::HitDamage(GetEngine().GetClock().DeltaTime(),
                                           collision.relativeVelocity.Length());
  // Worst state first: with health 10, a hit from 9 down to 3 lights the fire and skips the smoke.
  if (currentHealth <= 0) {
    Destroy();
  } else if (currentHealth <= 0.4f * health) {
    if (engine::ParticleSystem* fire = firePs.Get(); fire && !fire->IsPlaying()) fire->Play();
  } else if (currentHealth <= 0.8f * health) {
    if (engine::ParticleSystem* smoke = smokePs.Get(); smoke && !smoke->IsPlaying()) smoke->Play();
  }
}

void Propellor::Destroy() {
  if (_broken) return;
  // Set first, so a repeated call cannot spawn a second effect or tell the drone twice.
  _broken = true;
  if (engine::SceneObject* effect = destroyedEffect.Get()) {
    const engine::Vec3 position = GetTransform().GetPosition();
    engine::InstantiateOptions options;
    options.position = &position;
    GetEngine().Instantiate(*effect, options);
    if (destroySound && AudioController::Controller)
      AudioController::Controller->PlaySound(destroySound, 2, 1, false);
  }
  if (engine::ParticleSystem* smoke = smokePs.Get()) smoke->Stop();
  if (engine::ParticleSystem* fire = firePs.Get()) fire->Stop();
  GetSceneObject().SetActive(false);
  if (Drone* drone = TheDrone()) drone->PropellorDestroyed();
}

}  // namespace Brakkon
