#pragma once
// The sphere query of a blast, into the caller's reused list of handles: a blast may take
// objects out while it walks what it found, and must not allocate once warmed up.

#include <vector>

#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Collider;
}

namespace Brakkon {

/// Replaces `found` with every collider overlapping the sphere (`centre`, `radius` m) on the
/// layers of `layerMask`, in the order the physics query returns them.
void OverlapInto(std::vector<engine::Ref<engine::Collider>>& found, const engine::Vec3& centre,
                 float radius, engine::LayerMask layerMask);

}  // namespace Brakkon
