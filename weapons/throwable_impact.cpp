/*
 * The room's oxygen decides whether the trail plays before the base initialisation runs; a contact
 * then explodes the charge, or only schedules its removal when InSpace is set.
 */
#include "weapons/throwable_impact.h"

#include "engine/render/particle_system.h"
#include "world/room_controller.h"

namespace Brakkon {

void ThrowableImpact::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  if (engine::ParticleSystem* trail = particles.Get()) {
    if (RoomController::OxygenRemoved)
      trail->Stop();
    else
      trail->Play();
  }
  Throwable::OnInitialiseWeapon(hit);
}

void ThrowableImpact::CollisionStart(const engine::Collision&) {
  if (InSpace) {
    StartTimedRemovalOnce();
    return;
  }
  Explode();
}

}  // namespace Brakkon
