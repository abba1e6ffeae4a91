#pragma once
// What particle collision needs of the 3D physics world, as a small interface the
// application connects to its physics (the render module does not depend on physics).

#include <cstddef>
#include <cstdint>

#include "engine/math/vec.h"

namespace engine {

class SceneObject;

/// What a particle needs of a hit (the render module sits below physics, so it cannot see
/// engine::RaycastHit); the application's bridge fills it from a RaycastHit.
struct ParticleHit {
  Vec3 point;
  Vec3 normal;                    // out of the struck surface
  SceneObject* object = nullptr;  // the struck collider's object
};

class ParticlePhysics {
 public:
  virtual ~ParticlePhysics() = default;
  /// The first collider on a layer of `layerMask` crossed by the segment from `from` to
  /// `to` (triggers left out). Called from particle systems' per-frame step.
  virtual bool SegmentCast(const Vec3& from, const Vec3& to, uint32_t layerMask,
                           ParticleHit& hit) = 0;
  /// A system is about to cast about `segments` segments that all lie inside the box
  /// [lo, hi] on the layers of `layerMask`: the physics side may gather what is there once
  /// for all of them. Casts until EndSegmentCasts must still answer right for any segment.
  virtual void BeginSegmentCasts(const Vec3& lo, const Vec3& hi, uint32_t layerMask,
                                 size_t segments) {
    (void)lo;
    (void)hi;
    (void)layerMask;
    (void)segments;
  }
  virtual void EndSegmentCasts() {}
  /// Gravity (m/s²) that gravityModifier scales.
  virtual Vec3 Gravity() const = 0;
};

}  // namespace engine
