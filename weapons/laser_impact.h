#pragma once
// LaserImpact: what the laser's sparks do, on the sparks' particle system. When a spark
// strikes an object, the first rule that fits applies (P is this component's position, the
// aimed point; F the force, R the radius):
//
//   voxel wall layer      every wall within 1 m melts: RemoveTerrain(P, 1, 0.3)
//   breakable layer       Breakable.Break(F)
//   "Glass"               BreakableSurface.Break(own position, P, 0.3, 0.1, false)
//   "RagdollComponent"    CharacterComponent.LaserImpact(F / 25, P - (0, 0, 1), R, Damage)
//   rigid glass layer     RigidGlass.GlassHit(P, 1)
//   a rigid body          explosion force F at P - (0, 0, 1), radius R (pushed into the room)
//
// Main thread only.

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace Brakkon {

class Laser;

class LaserImpact : public engine::Component {
  BRAKKON_COMPONENT(LaserImpact)

 public:
  /// Radius (m) within which voxel walls melt, and the melt's brush and amplitude.
  static constexpr float kMeltReach = 1.0f;
  static constexpr float kMeltBrushSize = 1.0f;
  static constexpr float kMeltAmplitude = 0.3f;

  /// Force of the push and of a breakable's break.
  float _laserForce = 500;
  /// Radius (m) of the push and of a dummy's hit.
  float _laserImpactRadius = 10;

  template <class F>
  static void DeclareFields(F& f) {
    f("_laserForce", &LaserImpact::_laserForce);
    f("_laserImpactRadius", &LaserImpact::_laserImpactRadius);
  }

  /// Finds the laser whose weapon data gives the damage to dummies.
  void Awake() override;
  void OnParticleCollision(engine::SceneObject& other) override;
  /// Applies the first rule that fits `struck`.
  void Strike(engine::SceneObject& struck);

 private:
  float Damage() const;

  engine::Ref<Laser> _laser;
};

}  // namespace Brakkon
