/*
 * Runs a one-way sequence from Update: until `fired` is set, a press off the interface goes to
 * TouchPressed, whose checks lead to Fire. After that Update counts `wait` down and raises the
 * shader global. The break-up's progress is stored only in that global, which PlanetKill reads
 * back for each step.
 */
#include "world/space_planet_secret.h"

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "services/audio_controller.h"
#include "weapons/input_controller.h"
#include "weapons/weapon_controller.h"

namespace Brakkon {

namespace {

bool IsPartOf(const engine::Transform* t, const engine::SceneObject& owner) {
  for (; t; t = t->GetParent())
    if (&t->GetSceneObject() == &owner) return true;
  return false;
}

}  // namespace

float DestroyPlanetSecret::PlanetKill() {
  return engine::Shader::GetGlobalFloat(engine::shader_ids::PlanetKill());
}

// The global is not part of the room copy, so a value left by an earlier one would otherwise
// persist.
void DestroyPlanetSecret::OnEnable() {
  engine::Shader::SetGlobalFloat(engine::shader_ids::PlanetKill(), 0.0f);
}

bool DestroyPlanetSecret::TouchPressed(engine::Vec2 screen) {
  if (fired) return false;
  const WeaponController* weapons = WeaponController::Instance.Get();
  if (weapons && weapons->ActiveWeapon()) return false;
  const engine::Camera* camera = engine::Camera::Main();
  if (!camera) return false;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(screen), hit)) return false;
  // Only a touch on this object counts, and only on its upper part.
  if (!IsPartOf(hit.GetTransform(), GetSceneObject())) return false;
  // Measured along world y: with the origin at 2.0, a hit at 3.7 fires and one at 3.5 does not.
  if (hit.point.y - GetTransform().GetPosition().y <= kUpperPartHeight) return false;
  Fire();
  return true;
}

// Callable without a touch, hence its own check of `fired`. A missing audio controller or particle
// system skips only that effect.
void DestroyPlanetSecret::Fire() {
  if (fired) return;
  fired = true;
  if (AudioController* audio = AudioController::Controller.Get())
    audio->PlaySound(fireSound, 2, 1, false);
  if (engine::ParticleSystem* shot = shootParticles.Get()) shot->Play();
  engine::EventLog::Write("planet_secret", {{"position", GetTransform().GetPosition()}});
}

void DestroyPlanetSecret::Update() {
  const engine::Input& input = GetEngine().GetInput();
  if (!fired && input.PointerDown() && !InputController::IsPointerOverInterface())
    TouchPressed(input.PointerPosition());
  if (!fired) return;
  const float dt = engine::Time::DeltaTime();
  // The firing frame already counts. With `wait` 0.6 and frames of 0.25 s it goes 0.35, 0.1,
  // -0.15, and the third frame adds its full 0.05.
  wait -= dt;
  if (wait < 0)
    engine::Shader::SetGlobalFloat(engine::shader_ids::PlanetKill(),
                                   PlanetKill() + dt * kKillPerSecond);
}

}  // namespace Brakkon
