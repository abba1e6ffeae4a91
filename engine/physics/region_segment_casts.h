#pragma once
// Many short segment casts inside one region, for callers that cast a great many of them a
// frame (particles): the colliders around the region are gathered once, and each cast tests
// only those whose bounds it meets. The result is the one Physics::Raycast would give along
// the segment (triggers left out). Main thread only; gather again after the world changes.

#include "engine/math/vec.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace engine {

class RegionSegmentCasts {
 public:
  /// Room for a furnished room's colliders from the start: grown step by step, the list took
  /// from the heap whenever new pieces (a pane's shards) came near the region.
  RegionSegmentCasts();

  /// Gathers the colliders on `layerMask`'s layers whose bounds meet the box [lo, hi], for
  /// about `casts` casts to come (many casts among many colliders: they are put in order
  /// first, so that each cast tests only those near it).
  void Gather(const Vec3& lo, const Vec3& hi, LayerMask layerMask, size_t casts = 0);
  /// The first collider crossed by the segment; a segment leaving the box is cast against
  /// the whole world.
  bool Cast(const Vec3& from, const Vec3& to, RaycastHit& hit) const;
  /// Drops what was gathered (the buffers are kept).
  void Forget();
  /// How many colliders the last Gather found.
  size_t GatheredCount() const { return _nearby.entries.size(); }

 private:
  physics::NearbyObjects _nearby;
};

}  // namespace engine
