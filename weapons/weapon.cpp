#include "weapons/weapon.h"

#include <algorithm>

#include "characters/character.h"
#include "destruction/breakable.h"
#include "destruction/breakable_surface.h"
#include "destruction/rigid_glass.h"
#include "destruction/scene_light.h"
#include "destruction/voxel_wall.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/audio_controller.h"
#include "services/poolable.h"
#include "weapons/weapon_controller.h"
#include "world/room_controller.h"

namespace Brakkon {

namespace {

// Whether the room has lost its oxygen through the broken space window.
bool OxygenRemoved() {
  return RoomController::OxygenRemoved;
}

void PlayWeaponSound(const engine::AudioClipHandle& clip, bool forcePitch) {
  if (clip && AudioController::Controller)
    AudioController::Controller->PlaySound(clip, 2, 1, forcePitch);
}

bool CustomisationApplies(const WeaponData& data) {
  return data.CustomisationOption != CustomisationOption::DISABLED && WeaponController::Instance &&
         WeaponController::Instance->customisationValuesAvailable;
}

}  // namespace

float Weapon::Radius() const {
  return CustomisationApplies(data) ? WeaponController::Instance->customisationValues.Radius
                                    : data.Radius;
}

float Weapon::Force() const {
  return CustomisationApplies(data) ? WeaponController::Instance->customisationValues.Force
                                    : data.Force;
}

void Weapon::OnExitWeapon() {
  if (weaponType != WeaponType::HOLDTOFIRE) RemoveWeapon();
}

void Weapon::BlastBreakObjects() {
  StartRoutine(_BlastBreakObjects());
}

void Weapon::RemoveWeapon() {
  engine::EventLog::Write("weapon_removed", {{"weapon", GetSceneObject().GetName()}});
  onWeaponRemovedE.Raise(this);
}

engine::Routine Weapon::TimedRemoval() {
  co_await engine::WaitSeconds(timeToRemove);
  OnExitWeapon();
}

void Weapon::RemoveAmmo(const engine::AudioClipHandle& clip, bool cooldown) {
  WeaponController* controller = WeaponController::Instance.Get();
  // Nothing counts rounds without a controller, or for a weapon that counts no ammunition:
  // such a weapon must not run the magazine below zero and start reloads (which would also
  // stop a running hold-to-fire weapon on every shot).
  if (!controller || controller->unlimited || data.MaxAmmo <= 0) return;
  // The stored count is not clamped: a multi-round shot may take it below zero.
  controller->SelectedWeaponCurrentAmmo -= data.BulletsPerShot;
  const int left = std::clamp(controller->SelectedWeaponCurrentAmmo, 0, std::max(0, data.MaxAmmo));
  engine::EventLog::Write("ammo", {{"count", left}});
  onWeaponAmmoE.Raise(left);
  if (controller->SelectedWeaponCurrentAmmo > 0) return;
  if (cooldown) PlayWeaponSound(clip, true);
  controller->_Reload();
}

bool Weapon::UsesNoOxygenExplosion() const {
  return data.NoOxygenExplosionParticleEffect && !data.ExplodeWithNoOxygen && OxygenRemoved();
}

void Weapon::Explode() {
  if (HasExploded) return;

  Poolable* effect = nullptr;
  if (data.ExplosionParticleEffect && (data.ExplodeWithNoOxygen || !OxygenRemoved()))
    effect = data.ExplosionParticleEffect.Get();
  else if (UsesNoOxygenExplosion())
    effect = data.NoOxygenExplosionParticleEffect.Get();
  if (effect) {
    // Only the position is set: a pooled effect keeps the rotation it was returned with.
    if (engine::SceneObject* fx = Poolable::TryGetPoolable(effect->GetSceneObject()))
      fx->GetTransform().SetPosition(GetTransform().GetPosition());
  }

  // The sound plays also without oxygen.
  PlayWeaponSound(data.ExplosionAudio, false);
  HasExploded = true;
  engine::EventLog::Write(
      "explosion",
      {{"position", GetTransform().GetPosition()}, {"radius", Radius()}, {"force", Force()}});
  StartRoutine(_Explode());
}

engine::Routine Weapon::_Explode() {
  SceneLight::ChangeLightIntensity(20);
  if (data.ShakeCamera && !UsesNoOxygenExplosion()) ShakeCamera(Force());
  BlastBreakObjects();
  co_await engine::NextFrame();
  OnExitWeapon();
}

void Weapon::ShakeCamera(float magnitude) {
  platform::CameraShaker* shaker = nullptr;
  // The shaker sits on the main camera or on the rig above it.
  if (engine::Camera* camera = engine::Camera::Main())
    shaker = camera->GetSceneObject().GetComponentInParent<platform::CameraShaker>();
  if (!shaker) shaker = platform::CameraShaker::instance.Get();
  if (shaker) shaker->ShakeOnce(magnitude / 400.0f, 10.0f, 0.5f, 0.5f);
}

engine::Routine Weapon::_BlastBreakObjects() {
  const engine::Vec3 centre = GetTransform().GetPosition();
  const float radius = Radius();

  // Voxel walls on the deformable-surface layer lose material first. They are found again
  // below and get their one rule like everything else.
  std::vector<engine::Ref<engine::Collider>> walls;
  for (engine::Collider* c :
       engine::Physics::OverlapSphere(centre, radius, 1u << kDeformableSurfaceLayer))
    walls.emplace_back(c);
  for (const engine::Ref<engine::Collider>& c : walls)
    if (engine::Collider* collider = c.Get())
      if (auto* wall = collider->GetSceneObject().GetComponent<VoxelWall>())
        wall->RemoveTerrain(centre, radius, 1.5f);

  // Every collider in the radius on every layer gets exactly one rule. Handles, so that a
  // rule that removes an object cannot leave a dangling collider for the ones after it.
  std::vector<engine::Ref<engine::Collider>> found;
  for (engine::Collider* c : engine::Physics::OverlapSphere(centre, radius, engine::kAllLayers))
    found.emplace_back(c);
  for (const engine::Ref<engine::Collider>& c : found)
    if (engine::Collider* collider = c.Get()) BreakApart(*collider, centre);

  co_await engine::NextFrame();
}

void Weapon::BreakApart(engine::Collider& _collider) {
  BreakApart(_collider, GetTransform().GetPosition());
}

void Weapon::BreakApart(engine::Collider& _collider, const engine::Vec3& centre) {
  engine::SceneObject& object = _collider.GetSceneObject();
  // An object on the breakable layer without a Breakable receives nothing (in particular,
  // it is not pushed); so does a pane without a BreakableSurface.
  if (object.GetLayer() == kBreakableObjectLayer) {
    if (Breakable* breakable = Breakable::Of(_collider))
      breakable->Break(Force(), Radius(), centre);
    return;
  }
  if (object.CompareTag("Glass")) {
    if (auto* surface = object.GetComponent<BreakableSurface>())
      surface->Break(object.GetTransform().GetPosition(), centre, Force(), Radius(), false);
    return;
  }
  if (object.CompareTag(Character::RagdollTag)) {
    if (auto* character = object.GetComponent<Character>())
      character->BlastRagdoll(Force(), centre, Radius(), data.Damage);
    return;
  }
  if (object.GetLayer() == kRigidGlassLayer) {
    if (auto* glass = object.GetComponent<RigidGlass>()) {
      // Full at the centre, nothing at the radius and beyond: a big pane whose centre lies
      // outside the radius is reached, and must not take more than one at the centre would.
      const float d = engine::Vec3::Distance(centre, object.GetTransform().GetPosition());
      const float falloff = Radius() > 0 ? engine::mathf::Clamp01(1 - d / Radius()) : 1.0f;
      glass->GlassHit(centre, data.Damage * falloff);
    }
    return;
  }
  // Force mode: mass-dependent, integrated over one physics step, pointing away from the
  // centre and falling off linearly to zero at the radius.
  if (auto* body = object.GetComponent<engine::RigidBody>())
    body->AddExplosionForce(Force(), centre, Radius(), 0.0f, engine::ForceMode::Force);
}

}  // namespace Brakkon
