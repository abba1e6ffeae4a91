#include "destruction/blast_query.h"

#include <span>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace Brakkon {

void OverlapInto(std::vector<engine::Ref<engine::Collider>>& found, const engine::Vec3& centre,
                 float radius, engine::LayerMask layerMask) {
  // Shared by every blast: its contents are copied out before any rule runs, so a blast set
  // off by another one can reuse it.
  static std::vector<engine::Collider*> buffer(64);
  int count = 0;
  for (;;) {
    count = engine::Physics::OverlapSphereNonAlloc(centre, radius, buffer, layerMask);
    if (static_cast<size_t>(count) < buffer.size()) break;
    buffer.resize(buffer.size() * 2);  // full: there may be more
  }
  found.clear();
  for (int i = 0; i < count; ++i)
    found.emplace_back(buffer[static_cast<size_t>(i)]);
}

}  // namespace Brakkon
