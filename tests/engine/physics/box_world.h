#pragma once
// Boxes in a physics world, as the world's tests build them: a static box, and a body with
// one box collider.

#include "engine/physics/physics_world.h"

namespace engine::physics {

inline ColliderHandle AddStaticBox(PhysicsWorld& world, const Vec3& position, const Vec3& size) {
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.shape.size = size;
  c.position = position;
  return world.CreateCollider(c);
}

/// A body made from `desc` with one box collider of `size` at its origin; the collider's
/// handle goes to `collider` when asked for.
inline BodyHandle AddBoxBody(PhysicsWorld& world, const BodyDesc& desc, const Vec3& size,
                             ColliderHandle* collider = nullptr) {
  const BodyHandle body = world.CreateBody(desc);
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.shape.size = size;
  c.body = body;
  const ColliderHandle made = world.CreateCollider(c);
  if (collider) *collider = made;
  return body;
}

inline BodyDesc BodyAt(const Vec3& position) {
  BodyDesc b;
  b.position = position;
  return b;
}

}  // namespace engine::physics
