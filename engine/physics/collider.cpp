#include "engine/physics/collider.h"

#include "engine/core/assert.h"

#include "engine/physics/physics_system.h"

namespace engine {

bool SameShape(const physics::ShapeDesc& a, const physics::ShapeDesc& b) {
  return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
         a.height == b.height && a.direction == b.direction && a.mesh == b.mesh &&
         a.cells == b.cells;
}

void Collider::OnEnable() {
  _system = &PhysicsSystem::Of(GetEngine());
  _system->Add(*this);
}

void Collider::OnDisable() {
  if (_system) _system->Remove(*this);
}

void Collider::ApplyShapeNow() {
  if (_system) _system->SyncShape(*this);
}

RigidBody* Collider::GetAttachedRigidbody() const {
  if (_system) _system->FlushPending();
  return _body;
}

Bounds Collider::GetBounds() const {
  if (!_system) return {};
  _system->FlushPending();
  if (_handle.Empty()) return {};
  BRAKKON_ASSERT(_system->World().IsValid(_handle), "Collider holds a stale collider handle");
  return _system->World().GetBounds(_handle);
}

Vec3 Collider::ClosestPointOnBounds(const Vec3& point) const {
  const Bounds b = GetBounds();
  return Vec3::Min(Vec3::Max(point, b.Min()), b.Max());
}

}  // namespace engine
