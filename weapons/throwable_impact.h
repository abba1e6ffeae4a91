#pragma once
// ThrowableImpact: the impact charge, which explodes on its first contact. Its particles
// (a sparking trail) play from the throw on, unless the room has lost its oxygen.

#include "engine/core/object.h"
#include "engine/render/particle_system.h"
#include "weapons/throwable.h"

namespace Brakkon {

class ThrowableImpact : public Throwable {
  BRAKKON_COMPONENT(ThrowableImpact)

 public:
  engine::Ref<engine::ParticleSystem> particles;

  template <class F>
  static void DeclareFields(F& f) {
    Throwable::DeclareFields(f);
    f("particles", &ThrowableImpact::particles);
  }

  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  void CollisionStart(const engine::Collision& collision) override;
};

}  // namespace Brakkon
