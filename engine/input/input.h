#pragma once
// Per-frame input state: touches, the primary pointer and a few keys.
// Platform code (or a test) queues raw events; BeginFrame() turns them into the
// state that components read during that frame. Screen positions are in pixels with
// the origin at the bottom-left corner of the window.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/vec.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

enum class Key : uint8_t {
  Left, Right, Up, Down, A, D, W, E, S, Space, Escape,
  R, Num1, Num2, Num3, Num4, Num5, Q, B,
  Count
};

class Input {
 public:
  Input();

  // ---- Reading (during a frame) ----

  int TouchCount() const { return static_cast<int>(_touches.size()); }
  /// The touch at `index` in [0, TouchCount()).
  const Touch& GetTouch(int index) const { return _touches[static_cast<size_t>(index)]; }
  /// The touch with this finger id, or nullptr.
  const Touch* FindTouch(int fingerId) const;

  /// Mouse buttons: 0 left, 1 right, 2 middle.
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 MousePosition() const { return _mousePosition; }

  /// The primary pointer: the first touch on a touch screen, the left mouse button elsewhere.
  bool PointerDown() const { return _pointerDown; }
  bool PointerHeld() const { return _pointerHeld; }
  bool PointerUp() const { return _pointerUp; }
  Vec2 PointerPosition() const { return _pointerPosition; }
  /// Finger id of the primary pointer while it is a touch, -1 for the mouse.
  int PointerFingerId() const { return _pointerFinger; }

  bool GetKey(Key key) const { return _keys[Index(key)]; }
  bool GetKeyDown(Key key) const { return _keys[Index(key)] && !_keysBefore[Index(key)]; }
  bool GetKeyUp(Key key) const { return !_keys[Index(key)] && _keysBefore[Index(key)]; }

  // ---- Feeding (from the platform or a test; takes effect at the next BeginFrame) ----

  void QueueTouchDown(int fingerId, Vec2 position);
  void QueueTouchMove(int fingerId, Vec2 position);
  void QueueTouchUp(int fingerId, Vec2 position);
  void QueueMouseButton(int button, bool down, Vec2 position);
  void QueueMouseMove(Vec2 position);
  void QueueKey(Key key, bool down);
  /// Drops everything held (window lost focus, scene reload in tests).
  void Clear();

  /// Applies the queued events. Called by the runtime at the start of each frame.
  void BeginFrame();

 private:
  enum class RawKind : uint8_t {
    TouchDown,
    TouchMove,
    TouchUp,
    MouseDown,
    MouseUp,
    MouseMove,
    KeyDown,
    KeyUp
  };
  struct RawEvent {
    RawKind kind;
    int id;  // finger id, mouse button or key
    Vec2 position;
  };
  static size_t Index(Key k) { return static_cast<size_t>(k); }

  std::vector<RawEvent> _queue;
  std::vector<Touch> _touches;
  std::array<bool, 3> _mouse{}, _mouseBefore{}, _mouseDownThisFrame{}, _mouseUpThisFrame{};
  Vec2 _mousePosition;
  std::array<bool, static_cast<size_t>(Key::Count)> _keys{}, _keysBefore{};
  bool _pointerDown = false, _pointerHeld = false, _pointerUp = false;
  Vec2 _pointerPosition;
  int _pointerFinger = -1;
};

}  // namespace engine
