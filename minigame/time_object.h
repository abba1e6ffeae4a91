#pragma once
// TimeObject: the clock pick-up. The raptor touching it adds five seconds to the run.

#include "engine/core/component.h"
#include "engine/physics2d/collider2d.h"

namespace Raptor_Game {

class TimeObject : public engine::Component, public engine::Contact2DListener {
  BRAKKON_COMPONENT(TimeObject)

 public:
  static constexpr float kBonusSeconds = 5;

  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void Update() override;  // a slow spin, so the clock catches the eye

 private:
  bool _taken = false;
};

}  // namespace Raptor_Game
