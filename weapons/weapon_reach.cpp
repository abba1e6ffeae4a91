/*
 * Helpers that weapons use to find their starting height, the colliders near a point, and the body
 * or character behind an object. They keep no state and report "nothing" as 0, false, nullptr or
 * the caller's fallback.
 */
#include "weapons/weapon_reach.h"

#include "characters/character.h"
#include "characters/character_component.h"
#include "destruction/debris_retirement.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"

namespace Brakkon {

engine::Vec3 BelowCameraRig(const engine::Vec3& fallback) {
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return fallback;
  const engine::Transform& eye = camera->GetTransform();
  const engine::Transform* rig = eye.GetParent() ? eye.GetParent() : &eye;
  const engine::Vec3 p = rig->GetPosition();
  // Only the world height is scaled, so the drop grows with it: y = 5 gives 4, y = 2.5 gives 2.
  return {p.x, p.y / 1.25f, p.z};
}

int CollidersAround(const engine::Vec3& centre, float radius, std::span<engine::Collider*> out,
                    engine::LayerMask layers) {
  // The negated comparison also turns away a NaN radius.
  if (out.empty() || !(radius > 0)) return 0;
  // Has to come before the overlap query, which would miss pieces that are out of physics.
  DebrisRetirement::BringBackAround(centre, radius);  // resting pieces taken out of physics
  return engine::Physics::OverlapSphereNonAlloc(centre, radius, out, layers);
}

engine::RigidBody* BodyOf(engine::SceneObject& object) {
  if (auto* body = object.GetComponent<engine::RigidBody>()) return body;
  if (auto* collider = object.GetComponent<engine::Collider>())
    return collider->GetAttachedRigidbody();
  return nullptr;
}

bool IsBeingRemoved(const engine::SceneObject& object) {
  // Starts at the object itself and climbs past the root, so a mark on any ancestor counts.
  for (const engine::Transform* t = &object.GetTransform(); t; t = t->GetParent())
    if (t->GetSceneObject().IsDestroyQueued()) return true;
  return false;
}

Character* CharacterOf(engine::SceneObject& object) {
  if (auto* character = object.GetComponent<Character>()) return character;
  if (auto* limb = object.GetComponent<CharacterComponent>()) return limb->character.Get();
  return nullptr;
}

}  // namespace Brakkon
