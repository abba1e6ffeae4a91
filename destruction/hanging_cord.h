#pragma once
// A cord hanging on ball joints from a fixed plug: a chain of light links (the bodies on this
// object's children, in order from the lamp's end to the plug's). A blast throws a light link
// hundreds of metres a second, which would tear the chain apart or fling it through the walls:
// here a cord is whipped, not shot, so no link goes faster than _mostSpeed.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class RigidBody;
}

namespace Brakkon {

class HangingCord : public engine::Component {
  BRAKKON_COMPONENT(HangingCord)

 public:
  /// The fastest a link moves (m/s).
  float _mostSpeed = 5.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("_mostSpeed", &HangingCord::_mostSpeed);
  }

  /// The cord's links, from the lamp's end to the plug's.
  const std::vector<engine::Ref<engine::RigidBody>>& Links() const { return _links; }
  /// The height of the cord's lowest link (its middle), or +infinity with none.
  float LowestPoint() const;

  void Awake() override;
  void FixedUpdate() override;

 private:
  std::vector<engine::Ref<engine::RigidBody>> _links;
};

}  // namespace Brakkon
