/*
 * Runs a quake of fixed length from the world origin. Using the weapon starts two chains of
 * routines: one shakes the camera, waits out the duration and then exits the weapon, while the
 * other kicks nearby bodies and reschedules itself. The kicking chain has no counter or end time;
 * it relies on the weapon's removal to end.
 */
#include "weapons/earthquake.h"

#include <algorithm>

#include "characters/character.h"
#include "destruction/blast.h"
#include "engine/core/event_log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/audio_controller.h"
#include "world/room_controller.h"

namespace Brakkon {

void Earthquake::Awake() {
  _rigidbodiesForced.reserve(kMaxBodies);
}

void Earthquake::OnInitialiseWeapon(const engine::RaycastHit&) {
  GetTransform().SetPosition({0, 0, 0});
}

void Earthquake::OnUseWeapon() {
  if (data.ExplosionAudio && AudioController::Controller)
    AudioController::Controller->PlaySound(data.ExplosionAudio, 2, 1, false);
  if (engine::ParticleSystem* cloud = dust.Get()) cloud->Play();
  engine::EventLog::Write("earthquake_started",
                          {{"weapon", GetSceneObject().GetName()}, {"duration", _duration}});
  StartRoutine(StartEarthquake());
  SetCharactersEarthquakeAnimation(true);
}

void Earthquake::OnExitWeapon() {
  Weapon::OnExitWeapon();
  SetCharactersEarthquakeAnimation(false);
}

// Acts on the characters in the room's list at the time of the call, so one added during the quake
// is not set staggering.
void Earthquake::SetCharactersEarthquakeAnimation(bool enable) {
  RoomController* room = RoomController::instance.Get();
  if (!room) return;
  for (const engine::Ref<Character>& entry : room->roomCharacters) {
    Character* character = entry.Get();
    if (!character || character->GetSceneObject().IsDestroyQueued()) continue;
    character->SetEarthQuakeAnimation(enable);
    engine::EventLog::Write("character_stagger",
                            {{"character", character->GetSceneObject().GetName()}, {"on", enable}});
  }
}

engine::Routine Earthquake::StartEarthquake() {
  // Half the radius, kept within 0.1 to 5: a radius of 4 gives 2, a radius of 20 gives 5.
  const float shake = std::clamp(Radius() * 0.5f, 0.1f, 5.0f);
  ShakeMainCamera(shake, shake, _duration + 1.5f, _duration + 1.5f);
  StartRoutine(Impact());
  co_await engine::WaitSeconds(_duration);
  // The quake may have been removed during the wait; exiting then would run the removal twice.
  if (GetSceneObject().IsDestroyQueued()) co_return;
  OnExitWeapon();
}

engine::Routine Earthquake::Impact() {
  if (GetSceneObject().IsDestroyQueued()) co_return;
  const int kicked = Kick();
  engine::EventLog::Write(
      "earthquake_pulse",
      {{"weapon", GetSceneObject().GetName()}, {"pulse", ++_pulse}, {"bodies", kicked}});
  // At the default 6 seconds this is 0.75, so pulses fall at about 0, 0.75, 1.5 and so on.
  co_await engine::WaitSeconds(_duration * 0.125f);
  StartRoutine(Impact());
}

int Earthquake::Kick() {
  // With _magnitude 5 and Force() 10, each kick is a random vector no longer than 50.
  const float impulse = _magnitude * Force();
  _rigidbodiesForced.clear();
  engine::Random& random = engine::Random::Global();
  BlastWalk(GetTransform().GetPosition(), Radius(), engine::kAllLayers, std::nullopt,
            [&](engine::Collider& collider) {
              engine::SceneObject& object = collider.GetSceneObject();
              // An object with several colliders is met once per collider; the list keeps it to
              // one kick per pulse.
              if (std::find(_rigidbodiesForced.begin(), _rigidbodiesForced.end(), &object) !=
                  _rigidbodiesForced.end())
                return;
              // Only a body on the collider's own object: a body's child collider is not kicked.
              auto* body = object.GetComponent<engine::RigidBody>();
              if (!body) return;
              // Recorded only once a body is found, so the list's size is the number of kicked
              // bodies.
              _rigidbodiesForced.push_back(&object);
              body->AddForce(random.InsideUnitSphere() * impulse, engine::ForceMode::Impulse);
              if (object.CompareTag(Character::RagdollTag))
                if (auto* character = object.GetComponent<Character>())
                  character->EarthquakeCheck();
            });
  return static_cast<int>(_rigidbodiesForced.size());
}

}  // namespace Brakkon
