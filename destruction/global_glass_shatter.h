#pragma once
// The one glass burst of the room scene, shared by every fracturing pane: panes move it to
// where they break and play it. Its particles are cleared when the room is reset.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class ParticleSystem;
}

namespace Brakkon {

struct RoomData;

class GlobalGlassShatter : public engine::Component {
  BRAKKON_COMPONENT(GlobalGlassShatter)

 public:
  /// The particle system of the most recently created GlobalGlassShatter; empty when none.
  static inline engine::Ref<engine::ParticleSystem> _glassShatter;

  /// Handlers of the room reset and of a room being chosen: both clear the burst.
  void ResetRoom();
  void SelectRoom(const RoomData& room);
  /// Removes every live particle of the burst.
  void StopPS();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Brakkon
