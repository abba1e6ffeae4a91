#include "world/build_placement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/renderer.h"

namespace Brakkon {

namespace {

/// Boxes closer than this count as touching, not overlapping.
constexpr float kTouch = 0.002f;
/// What a lift leaves between the object and what it is lifted onto.
constexpr float kGap = 0.001f;
/// Surfaces whose normal is this close to straight up are stood on.
constexpr float kFacingUp = 0.5f;

bool Overlaps(const engine::Bounds& a, const engine::Bounds& b) {
  const engine::Vec3 a0 = a.Min(), a1 = a.Max(), b0 = b.Min(), b1 = b.Max();
  for (int i = 0; i < 3; ++i)
    if (a0[i] >= b1[i] - kTouch || a1[i] <= b0[i] + kTouch) return false;
  return true;
}

}  // namespace

std::optional<engine::Vec3> UprightPlacement(const engine::Bounds& localBox, engine::Vec3 point,
                                             engine::Vec3 normal,
                                             std::span<const engine::Bounds> obstacles) {
  const engine::Vec3 e = localBox.extents;
  engine::Vec3 centre;
  if (normal.y >= kFacingUp) {
    centre = {point.x, point.y + e.y, point.z};
  } else {
    // Out of the surface by the box's reach along the normal, so that it touches it.
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    const engine::Vec3 n = length > 0 ? normal * (1.0f / length) : engine::Vec3{0, 1, 0};
    const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    centre = point + n * (reach + kGap);
  }
  const float startBottom = centre.y - e.y;
  engine::Bounds box;
  box.extents = e;
  // Each pass lifts the box onto the highest box it overlaps; a stack of n things takes n
  // passes, and a lift beyond the limit ends the search.
  for (size_t pass = 0; pass <= obstacles.size(); ++pass) {
    box.center = centre;
    float top = -INFINITY;
    for (const engine::Bounds& obstacle : obstacles)
      if (Overlaps(box, obstacle)) top = std::max(top, obstacle.Max().y);
    if (top == -INFINITY) return centre - localBox.center;
    centre.y = top + kGap + e.y;
    if (centre.y - e.y - startBottom > kMaxPlacementLift) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<engine::Bounds> WorldBoxOf(const engine::SceneObject& object) {
  std::optional<engine::Bounds> box;
  auto add = [&box](const engine::Bounds& b) {
    if (box)
      box->Encapsulate(b);
    else
      box = b;
  };
  std::vector<engine::Collider*> colliders;
  object.GetComponentsInChildren(colliders);
  for (engine::Collider* c : colliders)
    if (!c->isTrigger) add(c->GetBounds());
  if (box) return box;
  std::vector<engine::Renderer*> renderers;
  object.GetComponentsInChildren(renderers);
  for (engine::Renderer* r : renderers)
    add(r->GetBounds());
  return box;
}

bool PlaceOnSurface(engine::SceneObject& copy, const engine::RaycastHit& hit) {
  engine::Transform& transform = copy.GetTransform();
  engine::Physics::SyncTransforms();
  const std::optional<engine::Bounds> world = WorldBoxOf(copy);
  const engine::Vec3 pivot = transform.GetPosition();
  engine::Bounds local;
  if (world) {
    local = *world;
    local.center = world->center - pivot;
  }
  // What stands within reach of the spot, the copy itself left out.
  const float reach =
      std::sqrt(local.extents.x * local.extents.x + local.extents.y * local.extents.y +
                local.extents.z * local.extents.z) +
      kMaxPlacementLift + 1.0f;
  std::vector<engine::Bounds> obstacles;
  for (engine::Collider* c : engine::Physics::OverlapSphere(hit.point, reach)) {
    if (c->isTrigger || c->GetTransform().IsChildOf(transform)) continue;
    obstacles.push_back(c->GetBounds());
  }
  const std::optional<engine::Vec3> spot =
      UprightPlacement(local, hit.point, hit.normal, obstacles);
  if (!spot) return false;
  transform.SetPosition(*spot);
  engine::Physics::SyncTransforms();
  std::vector<engine::RigidBody*> bodies;
  copy.GetComponentsInChildren(bodies);
  for (engine::RigidBody* body : bodies) {
    body->SetVelocity({});
    body->SetAngularVelocity({});
  }
  return true;
}

}  // namespace Brakkon
