#pragma once
// What lies around a point, for the weapons that act on everything near them without a blast
// (the black hole's pull, the earthquake's kicks): one sphere query on every layer into a
// caller's buffer, so a pulse allocates nothing. At most buffer.size() colliders are
// reported. Main thread only.

#include <span>

#include "engine/math/vec.h"

namespace engine {
class Collider;
}

namespace Brakkon {

/// The colliders overlapping the sphere (centre, radius), written into `buffer`.
std::span<engine::Collider*> NearbyColliders(const engine::Vec3& centre, float radius,
                                             std::span<engine::Collider*> buffer);
/// The weapon controller's shared query buffer (WeaponController::Colliders), or a fallback
/// of the same default length when there is no controller.
std::span<engine::Collider*> SharedColliderBuffer();

}  // namespace Brakkon
