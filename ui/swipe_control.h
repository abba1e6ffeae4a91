#pragma once
// SwipeControl: the drone's swipe pad. A finger pressed on the pad and dragged sets the
// throttle (up and down) and sideways offsets of the drone in flight, up to _movementRange
// pixels from where it went down; lifting it lets both ease back to zero. While the finger
// is down the pad lights up and a trail of dots runs from the press to the finger, so the
// player sees how far the swipe reaches.

#include <array>
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event.h"

namespace engine {
class SceneObject;
}

namespace Brakkon {

class SwipeControl : public engine::Component,
                     public engine::PointerDownReceiver,
                     public engine::PointerUpReceiver,
                     public engine::DragReceiver {
  BRAKKON_COMPONENT(SwipeControl)

 public:
  static constexpr int kTraceDots = 6;
  /// The pad on screen (the last one enabled), for the scripted swipe.
  static inline engine::Ref<SwipeControl> instance;

  bool _useX = true;
  bool _useY = true;
  /// Pixels of swipe for a full offset.
  int32_t _movementRange = 100;
  engine::Vec3 m_StartPos{0, 0, 0};
  engine::Vec3 newPos{0, 0, 0};
  /// The offsets the drone eases towards, -1..1.
  float _newSpeed = 0;
  float _newSpeedX = 0;

  /// The pad's own image (lit while pressed), the dot at the press and the trail's dots, the
  /// last of which sits under the finger.
  engine::Ref<engine::Image> pad;
  engine::Ref<engine::Image> startMark;
  std::array<engine::Ref<engine::Image>, kTraceDots> trace;
  engine::Color idleColour{1, 1, 1, 0.15f};
  engine::Color pressedColour{0.98f, 0.62f, 0.18f, 0.35f};

  bool Pressed() const { return _pressed; }
  /// Holds the pad as a finger would that went down at its centre and moved by (dx, dy)
  /// of the range (each -1..1); (0, 0) lifts it.
  void Hold(float dx, float dy);
  /// A drag to `pointer` (screen pixels).
  void DragTo(engine::Vec2 pointer);
  /// Brings the pad's light and marks up to date (done every frame while pressed).
  void ShowFeedbackNow() { ShowFeedback(); }

  void OnEnable() override;
  /// Marks given after the pad was made start hidden too.
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;
  void OnPointerDown(const engine::PointerEvent& event) override;
  void OnPointerUp(const engine::PointerEvent& event) override;
  void OnDrag(const engine::PointerEvent& event) override;
  bool UseDragThreshold() const override { return false; }

 private:
  void Lift();
  void ShowFeedback();

  bool _pressed = false;
};

namespace ui {
/// The pad `size` canvas units large at the bottom left of `parent`, with its marks.
SwipeControl* MakeSwipePad(engine::SceneObject& parent, engine::Vec2 size);
}  // namespace ui

}  // namespace Brakkon
