#pragma once
// Pointer notifications of the event system, and the small interfaces a component implements
// to receive them. A component that derives from, say, PointerDownReceiver gets OnPointerDown
// when a pointer goes down on its element (or on a child element that has no receiver of its
// own: presses and clicks go to the nearest receiver up the hierarchy).
//
//   class Stick : public Component, public PointerDownReceiver, public DragReceiver { ... };

#include "engine/math/vec.h"

namespace engine {

class SceneObject;

/// One pointer's state at the moment of a notification. The object pointers are valid only
/// during the call.
struct PointerEvent {
  /// -1 for the mouse, otherwise the touch's finger id.
  int pointerId = -1;
  /// Screen pixels, origin bottom-left.
  Vec2 position;
  /// Movement since the previous frame (pixels).
  Vec2 delta;
  /// Where the pointer went down.
  Vec2 pressPosition;
  /// The topmost element under the pointer now (nullptr: none).
  SceneObject* pointerEnter = nullptr;
  /// The element that received the press (nullptr: none).
  SceneObject* pointerPress = nullptr;
  /// True between drag begin and drag end.
  bool dragging = false;
};

class PointerDownReceiver {
 public:
  virtual ~PointerDownReceiver() = default;
  virtual void OnPointerDown(const PointerEvent& event) = 0;
};

/// Sent to the element that received the press, wherever the pointer is released.
class PointerUpReceiver {
 public:
  virtual ~PointerUpReceiver() = default;
  virtual void OnPointerUp(const PointerEvent& event) = 0;
};

/// Sent when a pointer is released over the element it went down on.
class PointerClickReceiver {
 public:
  virtual ~PointerClickReceiver() = default;
  virtual void OnPointerClick(const PointerEvent& event) = 0;
};

class PointerEnterReceiver {
 public:
  virtual ~PointerEnterReceiver() = default;
  virtual void OnPointerEnter(const PointerEvent& event) = 0;
};

class PointerExitReceiver {
 public:
  virtual ~PointerExitReceiver() = default;
  virtual void OnPointerExit(const PointerEvent& event) = 0;
};

/// Drags: begin once the pointer has moved past the event system's drag threshold (at once
/// when UseDragThreshold is false), then every frame it moves, then end on release.
class DragReceiver {
 public:
  virtual ~DragReceiver() = default;
  virtual void OnBeginDrag(const PointerEvent& /*event*/) {}
  virtual void OnDrag(const PointerEvent& event) = 0;
  virtual void OnEndDrag(const PointerEvent& /*event*/) {}
  virtual bool UseDragThreshold() const { return true; }
};

/// Told when its object becomes, or stops being, the event system's selected object.
class SelectionReceiver {
 public:
  virtual ~SelectionReceiver() = default;
  virtual void OnSelect() = 0;
  virtual void OnDeselect() = 0;
};

}  // namespace engine
