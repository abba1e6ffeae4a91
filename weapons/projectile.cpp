#include "weapons/projectile.h"

#include "destruction/scene_light.h"

#include <vector>

#include "destruction/blast.h"
#include "destruction/breakable.h"
#include "destruction/bullethole_controller.h"
#include "destruction/deformable_surface.h"
#include "destruction/destroyable.h"
#include "destruction/object_properties.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/quat.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/trail_renderer.h"
#include "services/audio_controller.h"

namespace Brakkon {

namespace {

// The material of what was struck: the collider's own object, else the body it belongs to
// (a table whose legs are child colliders carries its material on the table).
const ObjectProperties* StruckProperties(const engine::Collision& collision) {
  if (collision.gameObject)
    if (auto* p = collision.gameObject->GetComponent<ObjectProperties>()) return p;
  if (collision.rigidbody) return collision.rigidbody->GetComponent<ObjectProperties>();
  return nullptr;
}

}  // namespace

void Projectile::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  alive = true;
  InSpace = false;
  _removalStarted = false;
  // An empty hit carries the zero point: a shot into nothing flies at the world origin.
  Target = hit.point;
  if (IsDeviated) Target += Deviation;
  if (!rb) rb = GetComponent<engine::RigidBody>();
  const engine::Vec3 spawn = SetSpawnPos();
  if (engine::RigidBody* body = rb.Get()) {
    body->SetAngularVelocity({});
    body->SetPosition(spawn);
  } else {
    GetTransform().SetPosition(spawn);
  }
  ClearTrail();
}

void Projectile::OnUseWeapon() {
  SceneLight::ChangeLightIntensity(lightIntensity);  // the muzzle flash
  engine::Transform& transform = GetTransform();
  transform.LookAt(Target);
  engine::RigidBody* body = rb.Get();
  if (body) body->SetRotation(transform.GetRotation());
  if (_removesFromAmmo) RemoveAmmo(nullptr, false);
  if (data.ShootAudio && AudioController::Controller)
    AudioController::Controller->PlaySound(data.ShootAudio, 2, 1, false);
  if (body) body->SetVelocity((Target - transform.GetPosition()).Normalized() * data.Speed);
  if (Poolable* flash = muzzleFlash.Get()) {
    if (engine::SceneObject* fx = Poolable::TryGetPoolable(flash->GetSceneObject()))
      fx->GetTransform().SetPositionAndRotation(
          transform.GetPosition() + transform.Forward() * muzzleFlashDistance,
          transform.GetRotation());
  }
}

void Projectile::OnCollisionEnter(const engine::Collision& collision) {
  if (!alive) return;
  alive = false;
  if (engine::RigidBody* body = rb.Get()) body->SetVelocity({});

  engine::SceneObject& struck = *collision.gameObject;
  const engine::Vec3 point = FirstContactPoint(collision);
  // By the struck object's layer, with the impact speed as the force.
  const float speed = collision.relativeVelocity.Length();
  switch (struck.GetLayer()) {
    case DeformableSurface::deformableSurfaceLayer:
      BlastVoxelWalls(point, kVoxelBrushSize, 1);
      break;
    case Breakable::breakableObjectLayer:
      if (Breakable* breakable = StruckBreakable(collision)) breakable->Break(speed);
      break;
    case Destroyable::destroyableObjectLayer:
      if (Destroyable* destroyable = StruckDestroyable(collision))
        destroyable->ApplyDamage(point, speed);
      break;
    default:
      break;
  }

  const ObjectProperties* properties = StruckProperties(collision);
  if (properties && properties->GetMaterial() == ObjectProperties::ObjectMaterialProperty::WOOD) {
    if (engine::SceneObject* effect = data.WoodImpactParticleEffect.Get()) {
      const engine::Vec3 position = GetTransform().GetPosition();
      const engine::Quat rotation = GetTransform().GetRotation();
      if (effect->GetComponent<Poolable>()) {
        // From its pool (a held gun on a table splinters it many times a second); the copy
        // goes back when its particles are done.
        if (engine::SceneObject* fx = Poolable::TryGetPoolable(*effect))
          fx->GetTransform().SetPositionAndRotation(position, rotation);
      } else {
        // A plain copy: the effect removes itself when its particles are done.
        engine::InstantiateOptions options;
        options.position = &position;
        options.rotation = &rotation;
        GetEngine().Instantiate(*effect, options);
      }
    }
  }

  if (struck.CompareTag(BulletholeController::staticWallTag)) {
    if (BulletholeController* holes = BulletholeController::Instance.Get()) {
      const engine::Vec3 normal =
          collision.ContactCount() > 0 ? collision.GetContact(0).normal : -GetTransform().Forward();
      holes->SpawnBullethole(point, engine::Quat::FromToRotation(engine::Vec3::Forward(), normal));
    }
  }

  // The base's removal, also for subclasses that replace OnExitWeapon.
  Weapon::OnExitWeapon();
}

engine::Vec3 Projectile::SetSpawnPos() const {
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return GetTransform().GetPosition();
  const engine::Transform& eye = camera->GetTransform();
  const engine::Transform* rig = eye.GetParent() ? eye.GetParent() : &eye;
  const engine::Vec3 p = rig->GetPosition();
  return {p.x, p.y / 1.25f, p.z};
}

void Projectile::ClearTrail() {
  // One buffer for every projectile (main thread only): pooled bullets clear their trails at
  // each launch, and a launch must not allocate.
  static std::vector<engine::TrailRenderer*> trails;
  trails.clear();
  GetSceneObject().GetComponentsInChildren(trails, true);
  for (engine::TrailRenderer* trail : trails)
    trail->Clear();
}

Breakable* Projectile::StruckBreakable(const engine::Collision& collision) {
  return collision.collider ? Breakable::Of(*collision.collider) : nullptr;
}

Destroyable* Projectile::StruckDestroyable(const engine::Collision& collision) {
  return collision.collider ? Destroyable::Of(*collision.collider) : nullptr;
}

engine::Vec3 Projectile::FirstContactPoint(const engine::Collision& collision) const {
  return collision.ContactCount() > 0 ? collision.GetContact(0).point
                                      : GetTransform().GetPosition();
}

void Projectile::StartTimedRemovalOnce() {
  if (_removalStarted) return;
  _removalStarted = true;
  StartRoutine(TimedRemoval());
}

}  // namespace Brakkon
