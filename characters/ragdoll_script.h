#pragma once
// RagdollScript: a keyboard test bed for the get-up blender. At start every rigid body of
// the hierarchy turns kinematic; each press of the space key drops the body into a ragdoll
// when it is animated, and starts the get-up otherwise. It stays still in the room scene
// (where a RoomController lives), whose space key toggles slow motion.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace platform {
class RagdollGetUp;
}

namespace Brakkon {

class RagdollScript : public engine::Component {
  BRAKKON_COMPONENT(RagdollScript)

 public:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<platform::RagdollGetUp> _getUp;
};

}  // namespace Brakkon
