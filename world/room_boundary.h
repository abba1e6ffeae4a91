#pragma once
// RoomBoundary: on a trigger collider that encloses a room. A rigid body whose collider
// leaves the volume stops dead just outside and hangs there: its drag becomes 10000, its
// velocity and spin zero and its gravity off. The boundary destroys nothing.

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace engine {
class Collider;
}

namespace Brakkon {

class RoomBoundary : public engine::Component {
  BRAKKON_COMPONENT(RoomBoundary)

 public:
  /// The drag given to a body that has left the room.
  static constexpr float kStopDrag = 10000.0f;

  void OnTriggerExit(engine::Collider& other) override;

  template <class F>
  static void DeclareFields(F&) {}
};

}  // namespace Brakkon
