#pragma once
// PortalActivator: the portal weapon. Each tap places the scene's next portal
// (PortalManager) a metre off the tapped surface: up from a low hit, down from a high one,
// sideways towards the room's middle, and towards the viewer. Activators stay until the
// room is reset. Main thread only.

#include "engine/core/fields.h"
#include "engine/math/vec.h"
#include "weapons/weapon.h"

namespace Brakkon {

class PortalActivator : public Weapon {
  BRAKKON_COMPONENT(PortalActivator)

 public:
  /// Where the next portal goes.
  engine::Vec3 Target;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("Target", &PortalActivator::Target);
  }

  /// The portal's place for a hit at `point`.
  static engine::Vec3 PortalPlace(const engine::Vec3& point);

  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Places the next portal at Target.
  void OnUseWeapon() override;
};

}  // namespace Brakkon
