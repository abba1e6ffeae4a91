/*
 * Turns a tap into a portal position at initialisation and passes it to the scene's manager on
 * use.
 */
#include "weapons/portal_activator.h"

#include "engine/core/log.h"
#include "weapons/portal_manager.h"

namespace Brakkon {

engine::Vec3 PortalActivator::PortalPlace(const engine::Vec3& p) {
  // A hit at (0.5, 3, 2) gives (1.5, 2, 1); exactly 1 goes down to 0.
  return {p.x < 1 ? p.x + 1 : p.x - 1, p.y < 1 ? p.y + 1 : p.y - 1, p.z - 1};
}

void PortalActivator::OnInitialiseWeapon(const engine::RaycastHit& hit) {
  Target = PortalPlace(hit.point);
}

void PortalActivator::OnUseWeapon() {
  if (PortalManager::instanceExists())
    PortalManager::instance->ActivatePortal(Target);
  else
    engine::Log::Warning("PortalActivator: this scene has no portals");
}

}  // namespace Brakkon
