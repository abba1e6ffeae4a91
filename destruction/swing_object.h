#pragma once
// A hanging or sprung object that is nudged once a second so that it keeps swinging.

#include "engine/core/component.h"

namespace engine {
class RigidBody;
}

namespace Brakkon {

class SwingObject : public engine::Component {
  BRAKKON_COMPONENT(SwingObject)

 public:
  /// Its rigid body, found when it starts.
  engine::Ref<engine::RigidBody> rb;
  /// Seconds until the next push.
  float wait = 0.0f;

  void Start() override;
  void Update() override;
};

}  // namespace Brakkon
