#pragma once
// Private to the physics module: whether a sphere meets a Bullet shape, answered the way
// Bullet's contact test answers it (same margins), without building a collision algorithm
// or a manifold. Allocates nothing.

#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {

/// True when the sphere at `centre` (world) of `radius` meets `shape` posed at `pose`.
/// A compound counts when any child does; see ForEachChildMeetingSphere for which.
bool SphereMeetsShape(const btCollisionShape& shape, const btTransform& pose,
                      const btVector3& centre, btScalar radius);

/// Calls `touched(childIndex)` for each child of `compound` (posed at `pose`) the sphere
/// meets, in child order.
template <class Touched>
void ForEachChildMeetingSphere(const btCompoundShape& compound, const btTransform& pose,
                               const btVector3& centre, btScalar radius, Touched&& touched) {
  const int n = compound.getNumChildShapes();
  for (int i = 0; i < n; ++i) {
    const btTransform childPose = pose * compound.getChildTransform(i);
    if (SphereMeetsShape(*compound.getChildShape(i), childPose, centre, radius)) touched(i);
  }
}

}  // namespace engine::physics
