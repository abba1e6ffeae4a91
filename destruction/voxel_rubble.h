#pragma once
// The rubble a voxel wall sheds where it loses material: a burst of small chips of the wall's
// colour thrown out of the hit, which fall, bounce a little, come to rest on what is below and
// fade. It sits on a child of the wall with a particle system of its own, made ready once, so
// a hit allocates nothing; the chips are particles, with no bodies to wake or settle.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class ParticleSystem;
}

namespace Brakkon {

class VoxelWall;

class VoxelRubble : public engine::Component {
  BRAKKON_COMPONENT(VoxelRubble)

 public:
  /// Chips for each whole grid point's worth of density a hit empties (what falls short of a
  /// chip is carried to the next hit, so a laser's nibbles trickle), and the most one hit
  /// sheds.
  float _chipsPerPoint = 6.0f;
  int _mostChipsPerHit = 12;
  /// Speed (m/s) of the chips out of the wall.
  float _throwSpeed = 2.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("_chipsPerPoint", &VoxelRubble::_chipsPerPoint);
    f("_mostChipsPerHit", &VoxelRubble::_mostChipsPerHit);
    f("_throwSpeed", &VoxelRubble::_throwSpeed);
  }

  /// Chips to shed for a hit that emptied `emptied` (see VoxelWall::onMaterialLostE), with
  /// what earlier hits left owing; keeps the rest owing.
  int ChipsFor(float emptied);
  /// Sheds the chips for a hit at `where`, thrown along `outward`.
  void Shed(const engine::Vec3& where, const engine::Vec3& outward, float emptied);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnMaterialLost(VoxelWall& wall, engine::Vec3 where, engine::Vec3 outward, float emptied);

  engine::Ref<VoxelWall> _wall;
  engine::Ref<engine::ParticleSystem> _chips;
  engine::ScopedSubscription _lost;
  float _owed = 0;
};

}  // namespace Brakkon
