#pragma once
// ThrowableSticky: the sticky charge. At each contact it starts the grenade's fuse and holds
// on: a fixed joint to the body it struck, so it rides on it (things that bump into it later
// are glued on too), or, against something without a body, it freezes where it struck.

#include "weapons/throwable.h"

namespace Brakkon {

class ThrowableSticky : public Throwable {
  BRAKKON_COMPONENT(ThrowableSticky)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    Throwable::DeclareFields(f);
  }

  /// The base's, then a free-flying body: gravity on, not kinematic, continuous collision.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  void CollisionStart(const engine::Collision& collision) override;
};

}  // namespace Brakkon
