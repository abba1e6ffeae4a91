#pragma once
// ThrowableTimed: the grenade. Its fuse starts at its first contact and it explodes
// ThrowableData::TimeToRemove seconds later, however often it bounces (every contact starts
// a fuse; the first to end explodes it). Out in space it is removed quietly instead.

#include "weapons/throwable.h"

namespace Brakkon {

class ThrowableTimed : public Throwable {
  BRAKKON_COMPONENT(ThrowableTimed)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    Throwable::DeclareFields(f);
  }

  void CollisionStart(const engine::Collision& collision) override;
};

}  // namespace Brakkon
