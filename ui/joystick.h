#pragma once
// Joystick: the on-screen stick of the controls mode. Dragging it (or dragging the mouse
// anywhere on its pad) deflects the knob up to MovementRange pixels; _movementDir holds the
// deflection in -1..1 for the camera and the drone. Released, the knob eases back.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/ui/pointer_event.h"

namespace Brakkon {

class Joystick : public engine::Component,
                 public engine::PointerDownReceiver,
                 public engine::PointerUpReceiver,
                 public engine::DragReceiver {
  BRAKKON_COMPONENT(Joystick)

 public:
  /// The stick's deflection (x right, y up, -1..1; z forward/back buttons).
  static inline engine::Vec3 _movementDir{0, 0, 0};

  float MovementRange = 100;
  /// The knob that moves (a child); the stick's own object when not set.
  engine::Ref<engine::Transform> knob;
  engine::Vec3 m_StartPos{0, 0, 0};
  bool pointerDown = false;
  engine::Vec2 _offset{0, 0};

  void MoveZ(float amount) { _movementDir.z = amount; }
  /// A drag to `pointer` (screen pixels).
  void DragTo(engine::Vec2 pointer);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnPointerDown(const engine::PointerEvent& event) override;
  void OnPointerUp(const engine::PointerEvent& event) override;
  void OnDrag(const engine::PointerEvent& event) override;
  bool UseDragThreshold() const override { return false; }
};

}  // namespace Brakkon
