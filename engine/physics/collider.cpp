/*
 * Ties collider components to the physics system: enabling registers one, disabling removes it,
 * and the body and bounds getters flush pending work first so that a collider enabled this frame
 * already answers. Derived types name a byte range of their own fields, and a snapshot of that
 * range shows later whether the shape must be described again.
 */
#include "engine/physics/collider.h"

#include <cstring>

#include "engine/core/assert.h"

#include "engine/physics/physics_system.h"

namespace engine {

bool SameShape(const physics::ShapeDesc& a, const physics::ShapeDesc& b) {
  // Meshes compare by pointer, not content: a surface re-made in the same arrays still counts as
  // the same shape.
  return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
         a.height == b.height && a.direction == b.direction && a.mesh == b.mesh &&
         a.cells == b.cells;
}

void Collider::WatchShapeFields(const void* first, const void* end) {
  const auto* self = reinterpret_cast<const std::byte*>(this);
  const auto* begin = static_cast<const std::byte*>(first);
  const ptrdiff_t offset = begin - self;
  const ptrdiff_t size = static_cast<const std::byte*>(end) - begin;
  const bool fits =
      offset > 0 && offset <= 0xffff && size > 0 && static_cast<size_t>(size) <= kWatchBytes;
  BRAKKON_ASSERT(fits, "watched shape fields must lie inside the collider, at most 40 bytes");
  // Otherwise nothing is watched, and the shape is described again every step.
  if (!fits) return;
  // Kept as an offset from this object; a size left at 0 makes ShapeFieldsChanged always answer
  // true.
  _watchOffset = static_cast<uint16_t>(offset);
  _watchSize = static_cast<uint16_t>(size);
}

void Collider::NoteShapeFields() {
  std::memcpy(_watchSeen.data(), reinterpret_cast<const std::byte*>(this) + _watchOffset,
              _watchSize);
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
  // Clamps each axis: in a box from 0 to 2, (5, 1, -1) gives (2, 1, 0).
  return Vec3::Min(Vec3::Max(point, b.Min()), b.Max());
}

}  // namespace engine
