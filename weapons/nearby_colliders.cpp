/*
 * Fills a caller's array with the colliders around a point and returns just the filled front part,
 * and lends out a common array for such queries.
 */
#include "weapons/nearby_colliders.h"

#include <vector>

#include "engine/physics/physics.h"
#include "weapons/weapon_controller.h"

namespace Brakkon {

std::span<engine::Collider*> NearbyColliders(const engine::Vec3& centre, float radius,
                                             std::span<engine::Collider*> buffer) {
  const int found = engine::Physics::OverlapSphereNonAlloc(centre, radius, buffer);
  return buffer.first(static_cast<size_t>(found));
}

// Callers share one array, so a later query into it overwrites an earlier result.
std::span<engine::Collider*> SharedColliderBuffer() {
  if (WeaponController* controller = WeaponController::Instance.Get())
    if (!controller->Colliders.empty()) return controller->Colliders;
  static std::vector<engine::Collider*> fallback(256, nullptr);
  return fallback;
}

}  // namespace Brakkon
