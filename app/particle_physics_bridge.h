#pragma once
// Lets particle systems collide with the 3D physics world and fall with its gravity.

#include "engine/physics/region_segment_casts.h"
#include "engine/render/particle_physics.h"

namespace Brakkon::app {

class ParticlePhysicsBridge final : public engine::ParticlePhysics {
 public:
  /// Connects itself to every particle system; disconnects when destroyed.
  ParticlePhysicsBridge();
  ~ParticlePhysicsBridge() override;
  ParticlePhysicsBridge(const ParticlePhysicsBridge&) = delete;
  ParticlePhysicsBridge& operator=(const ParticlePhysicsBridge&) = delete;

  bool SegmentCast(const engine::Vec3& from, const engine::Vec3& to, uint32_t layerMask,
                   engine::ParticleHit& hit) override;
  void BeginSegmentCasts(const engine::Vec3& lo, const engine::Vec3& hi, uint32_t layerMask,
                         size_t segments) override;
  void EndSegmentCasts() override;
  engine::Vec3 Gravity() const override;

 private:
  engine::RegionSegmentCasts _region;
  uint32_t _regionMask = 0;
  bool _inRegion = false;
};

}  // namespace Brakkon::app
