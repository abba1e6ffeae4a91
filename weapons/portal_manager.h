#pragma once
// PortalManager: the room scene's one keeper of the two portals. Each activation places the
// next portal, alternating: first, second, first again (moving it), and so on. A room reset
// parks both and starts again with the first. Main thread only.

#include <cstdint>
#include <vector>

#include "core/singleton.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "weapons/portal.h"

namespace Brakkon {

class PortalManager : public Singleton<PortalManager> {
  BRAKKON_COMPONENT(PortalManager)

 public:
  /// The two portals (scene data).
  std::vector<engine::Ref<Portal>> portals;
  /// Which portal the next activation places, 0 or 1.
  int32_t portalIndex = 0;

  template <class F>
  static void DeclareFields(F& f) {
    f("portals", &PortalManager::portals);
    f("portalIndex", &PortalManager::portalIndex);
  }

  /// Places the next portal at `pos`.
  void ActivatePortal(const engine::Vec3& pos);
  /// Parks every portal; the next activation places the first (handler of the room reset).
  void ResetPortals();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Brakkon
