#pragma once
// Lets particle systems collide with the 3D physics world and fall with its gravity.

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
  engine::Vec3 Gravity() const override;
};

}  // namespace Brakkon::app
