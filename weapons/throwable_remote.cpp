/*
 * Launching happens wholly in initialisation: base set-up, arming sound and event, then the base's
 * throw.
 */
#include "weapons/throwable_remote.h"

#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "services/audio_controller.h"

namespace Brakkon {

void ThrowableRemote::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  Throwable::OnInitialiseWeapon(hit);
  if (armAudio && AudioController::Controller)
    AudioController::Controller->PlaySound(armAudio, 2, 1, false);
  engine::EventLog::Write("charge_armed", {{"weapon", GetSceneObject().GetName()}});
  onRemoteDetonateE.Raise();
  // The call is qualified because a plain OnUseWeapon() would reach this class's override and
  // explode the charge at launch.
  Throwable::OnUseWeapon();
}

void ThrowableRemote::OnUseWeapon() {
  Explode();
}

void ThrowableRemote::CollisionStart(const engine::Collision&) {}

}  // namespace Brakkon
