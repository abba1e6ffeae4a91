/*
 * Places the drone, steers it and takes it out of play by exit or explosion. Update samples the
 * keys each frame into a shared static; FixedUpdate adds them to the stick, hands every rotor its
 * throttle and eases the body's velocity. No lift is applied here, that is left to the rotors.
 * Collisions wear the rotors, and PropellorDestroyed counts the losses until the drone explodes.
 * `_exited` and `HasExploded` keep late input and physics steps from acting on a drone that is
 * finished.
 */
#include "weapons/drone.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "ui/game_ui.h"
#include "ui/joystick.h"
#include "ui/ui_weapon_buttons.h"
#include "weapons/drone_flight.h"
#include "weapons/drone_harpoon.h"
#include "weapons/joystick_shoot.h"
#include "weapons/propellor.h"
#include "world/gravity_controller.h"

namespace Brakkon {

namespace {
/// The room's front: the drone cannot back out past it.
constexpr float kBackLimitZ = -7;
/// Free space the drone needs around it when placed, metres.
constexpr float kClearance = 1.5f;
/// Push away from every contact, newtons.
constexpr float kContactPush = 2;

float Axis(const engine::Input& input, engine::Key minus, engine::Key minusAlt, engine::Key plus,
           engine::Key plusAlt) {
  // Opposite keys held together cancel to 0; a direction without an alternative passes the same
  // key twice.
  return (input.GetKey(plus) || input.GetKey(plusAlt) ? 1.0f : 0.0f) -
         (input.GetKey(minus) || input.GetKey(minusAlt) ? 1.0f : 0.0f);
}
}  // namespace

engine::Vec3 Drone::FlightInput() {
  const engine::Vec3 stick = Joystick::_movementDir;
  // Stick and keys add up, so 0.7 on the stick plus a held key gives 1, not 1.7.
  return {std::clamp(stick.x + _keys.x, -1.0f, 1.0f), std::clamp(stick.y + _keys.y, -1.0f, 1.0f),
          std::clamp(stick.z + _keys.z, -1.0f, 1.0f)};
}

void Drone::Awake() {
  GetSceneObject().GetComponentsInChildren(propellors, true);
  if (!rb) rb = GetComponent<engine::RigidBody>();
  if (!harpoon) harpoon = GetSceneObject().GetComponentInChildren<DroneHarpoon>(true);
  _numPropellorLeftBeforeDroneDestroyed = _numPropellorDestroyedBeforeDroneDestroyed;
}

void Drone::OnEnable() {
  _fireListening = JoystickShoot::onJoystickShoot.Listen(this, &Drone::WeaponFired);
}

void Drone::OnDisable() {
  _fireListening = {};
  _motor.Stop();
}

void Drone::OnDestroy() {
  // Only the drone being steered clears the shared reference, so an older one going away leaves
  // its successor's controls alone.
  if (flying.Get() == this) flying = nullptr;
}

void Drone::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  flying = this;
  GameUI::drone = &GetSceneObject();
  if (!rb) rb = GetComponent<engine::RigidBody>();
  // Starts half a metre off the hit along z, on the side of the room's front.
  GetTransform().SetPosition({hit.point.x, hit.point.y, hit.point.z - 0.5f});
  // A failed placement leaves here, before the motor starts and before drone_placed is written.
  if (!CheckTooClose()) {
    OnExitWeapon();
    return;
  }
  // Positive gravity pulls upwards, so the drone is rolled over to fly upside down.
  if (GravityController::StaticGravity > 0)
    GetTransform().SetRotation(engine::Quat::Euler(0, 0, 180));
  if (engine::RigidBody* body = rb.Get()) body->SetVelocity({});
  _numPropellorLeftBeforeDroneDestroyed = _numPropellorDestroyedBeforeDroneDestroyed;
  _motor.Fetch(motorAudio);
  _motorPitch = 1;
  _motorVolume = 1;
  _motor.SetPitch(GetEngine().GetClock().TimeScale());
  _motor.SetVolume(1);
  _motor.Play();
  engine::EventLog::Write("drone_placed", {{"position", GetTransform().GetPosition()}});
}

bool Drone::CheckTooClose() {
  const engine::Vec3 start = GetTransform().GetPosition();
  const engine::Camera* camera = engine::Camera::Main();
  const engine::Vec3 cameraAt = camera ? camera->GetTransform().GetPosition() : start;
  static const engine::Vec3 kDirections[] = {{0, 0, 1}, {1, 0, 0},  {-1, 0, 0},
                                             {0, 1, 0}, {0, -1, 0}, {0, 0, -1}};
  // The drone has just been moved by its transform; the physics scene must catch up before rays
  // are cast.
  engine::Physics::SyncTransforms();
  // `t` grows before it is used, so after the starting point the tries are at about 20%, 30% and
  // so on to 90% of the way to the camera. Without a main camera both ends coincide and each try
  // tests the same spot.
  float t = 0.1f;
  while (true) {
    const engine::Vec3 p = GetTransform().GetPosition();
    bool blocked = false;
    for (const engine::Vec3& d : kDirections)
      blocked = blocked || engine::Physics::Raycast(p, d, kClearance, layersToCheck,
                                                    engine::QueryTriggerInteraction::Ignore);
    if (!blocked) return true;
    t += 0.1f;
    if (t >= 1) return false;
    GetTransform().SetPosition(start + (cameraAt - start) * t);
  }
}

void Drone::OnExitWeapon() {
  // Exit can be requested more than once, for instance by the controls and by the explosion; only
  // the first call acts.
  if (_exited) return;
  _exited = true;
  _motor.Stop();
  if (DroneHarpoon* launcher = harpoon.Get()) launcher->DetachHarpoon();
  if (flying.Get() == this) flying = nullptr;
  Weapon::OnExitWeapon();
}

void Drone::WeaponFired(bool shootStart) {
  // Only the press counts. FireHarpoon toggles, so one press shoots and the next releases.
  if (!shootStart || _exited) return;
  if (DroneHarpoon* launcher = harpoon.Get()) launcher->FireHarpoon();
}

int Drone::PropellorsLost() const {
  int lost = 0;
  for (const Propellor* p : propellors)
    lost += p->Broken();
  return lost;
}

void Drone::PropellorDestroyed() {
  if (HasExploded || _exited) return;
  engine::EventLog::Write("propeller_lost", {{"count", PropellorsLost()}});
  // With the default of 2, the first loss leaves 1 and returns; the second leaves 0 and goes on to
  // the explosion.
  if (--_numPropellorLeftBeforeDroneDestroyed >= 1) return;
  if (DroneHarpoon* launcher = harpoon.Get()) launcher->DetachHarpoon();
  if (flying.Get() == this) flying = nullptr;
  exploded = true;
  _motor.Stop();
  engine::EventLog::Write("drone_exploded", {{"position", GetTransform().GetPosition()}});
  Explode();
  // Leaving flight mode puts the drone away; without a HUD the explosion's own exit does.
  UIButtonControl::onButtonPressedE.Raise();
}

void Drone::Update() {
  const engine::Input& input = GetEngine().GetInput();
  using engine::Key;
  // Kept between frames because physics steps do not line up with them, and static because
  // FlightInput is.
  _keys = {Axis(input, Key::A, Key::Left, Key::D, Key::Right),
           Axis(input, Key::E, Key::E, Key::Q, Key::Q),
           Axis(input, Key::S, Key::Down, Key::W, Key::Up)};
}

void Drone::FixedUpdate() {
  if (_exited || HasExploded) return;
  const float dt = GetEngine().GetClock().DeltaTime();
  const float gravity = GravityController::StaticGravity;
  const engine::Vec3 stick = FlightInput();
  forwardVelocity = stick.z;
  // Past the limit only backward input is dropped; speed already gained eases away, and forward
  // input still works.
  if (GetTransform().GetPosition().z < kBackLimitZ && forwardVelocity < 0) forwardVelocity = 0;
  const float u = drone_flight::ThrottleInput(stick.y, gravity);
  // The 1 is the hover throttle: centred controls give each rotor 1, and a stick fully up under
  // normal gravity gives 2.
  for (Propellor* p : propellors)
    p->verticalVelocity = u + verticalVelocity + 1;
  UpdateMotorSound(u, gravity, dt);

  if (engine::RigidBody* body = rb.Get()) {
    engine::Vec3 v = body->GetVelocity();
    // The target itself scales with the step: at dt 0.02, Speed 500 and full stick it is 10 m/s,
    // and a step from rest covers 2% of that, 0.2 m/s. The vertical part eases towards 0, which
    // damps the climb the rotors produce.
    v.x = drone_flight::Ease(v.x, (stick.x + horizontalVelocity) * dt * data.Speed, dt);
    v.y = drone_flight::Ease(v.y, 0, dt);
    v.z = drone_flight::Ease(v.z, forwardVelocity * dt * data.Speed, dt);
    body->SetVelocity(v);
  }
}

void Drone::UpdateMotorSound(float u, float gravity, float dt) {
  const float k = 2 * dt;
  // Under gravity a falling throttle lowers and quietens the hum: u = -1 aims at pitch 0.8 and
  // silence, u = 1 at pitch 1.2 and full volume. At dt 0.02 each step closes 4% of the gap.
  if (std::fabs(gravity) > 0.1f) {
    _motorPitch += (u / 5 + 1 - _motorPitch) * k;
    _motorVolume += (std::clamp(u + 1, 0.0f, 1.0f) - _motorVolume) * k;
  } else {
    // Without gravity, thrust either way is work for the motor, so the size of `u` alone raises
    // the pitch.
    _motorPitch += (std::fabs(u) / 5 + 1 - _motorPitch) * k;
    _motorVolume = 1;
  }
  // Slow motion slows the motor down with everything else.
  _motor.SetPitch(_motorPitch * GetEngine().GetClock().TimeScale());
  _motor.SetVolume(_motorVolume);
}

void Drone::OnCollisionEnter(const engine::Collision& collision) {
  engine::RigidBody* body = rb.Get();
  const engine::Vec3 centre = GetTransform().GetPosition();
  // The drone's own rope and harpoon head (weapons, like the drone) do not wear its rotors.
  const bool ownGear =
      collision.gameObject && collision.gameObject->GetLayer() == GetSceneObject().GetLayer();
  for (const engine::ContactPoint& contact : collision.contacts) {
    // The rotor is looked for on the touching collider's own object, so a hit on the drone's frame
    // pushes it but wears nothing.
    Propellor* rotor = contact.thisCollider
                           ? contact.thisCollider->GetSceneObject().GetComponent<Propellor>()
                           : nullptr;
    if (rotor && !ownGear) {
      rotor->Damage(collision);
      if (engine::ParticleSystem* s = sparks.Get()) {
        s->GetTransform().SetPosition(contact.point);
        s->Play();
      }
    }
    // Contacts with the drone's own gear still push. The flag is read again for each contact, as
    // an earlier one may have ended the drone.
    if (body && !HasExploded)
      body->AddForceAtPosition((centre - contact.point).Normalized() * kContactPush, contact.point);
  }
}

}  // namespace Brakkon
