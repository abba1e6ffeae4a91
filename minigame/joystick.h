#pragma once
// Joystick: the mini-game's on-screen stick. It measures from wherever the finger lands;
// dragging MovementRange pixels is full deflection. The stick graphic stays put; two
// indicators show which way it is pushed.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/ui/pointer_event.h"

namespace engine {
class Image;
}

namespace Raptor_Game {

class Joystick : public engine::Component,
                 public engine::PointerDownReceiver,
                 public engine::PointerUpReceiver,
                 public engine::DragReceiver {
  BRAKKON_COMPONENT(Joystick)

 public:
  /// The stick's direction, each component -1..1; read by the raptor.
  static inline engine::Vec2 _movementDir{0, 0};

  int32_t MovementRange = 100;
  engine::Ref<engine::Image> _xStick, _yStick;
  engine::Vec2 m_StartPos;
  engine::Vec2 _offset;
  bool pointerDown = false;

  void Start() override;
  void OnDisable() override;
  void OnPointerDown(const engine::PointerEvent& event) override;
  void OnPointerUp(const engine::PointerEvent& event) override;
  void OnDrag(const engine::PointerEvent& event) override;
  bool UseDragThreshold() const override { return false; }

  /// Applies a drag to `pointer` (screen pixels).
  void DragTo(engine::Vec2 pointer);

 private:
  void ShowIndicators(engine::Vec2 d);
};

}  // namespace Raptor_Game
