#pragma once
// A glass pane that fractures into Voronoi shards around the point of impact.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace Brakkon {

class BreakableSurface : public engine::Component {
  BRAKKON_COMPONENT(BreakableSurface)

 public:
  /// The physics layer of panes and shards.
  static constexpr int glassLayer = 17;

  /// Fractures the pane around world point `position`; `impactPosition`, `force` and
  /// `distance` describe an explosion that pushes the shards (force <= 0: no push);
  /// `collision` tells that the break comes from the pane's own collision.
  void Break(const engine::Vec3& position, const engine::Vec3& impactPosition, float force,
             float distance, bool collision);
};

}  // namespace Brakkon
