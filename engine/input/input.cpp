/*
 * Turns raw input events into a state that stays fixed for the length of a frame. The Queue
 * methods only append to _queue; BeginFrame ages last frame's state, replays the queue in arrival
 * order, empties it and then derives the primary pointer from the touches or the mouse. Readers
 * see the result until the next BeginFrame or Clear.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

Input::Input() {
  // Room for a usual frame, so queuing rarely allocates; clear() keeps the capacity, and larger
  // bursts simply grow it.
  _queue.reserve(64);
  _touches.reserve(10);
}

// The pointer refers into _touches, so do not keep it past the next BeginFrame or Clear.
const Touch* Input::FindTouch(int fingerId) const {
  for (const Touch& t : _touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

bool Input::GetMouseButtonDown(int button) const {
  // The range check comes first because it guards the array index; an unknown button reads as not
  // pressed.
  return button >= 0 && button < 3 && _mouseDownThisFrame[static_cast<size_t>(button)];
}
bool Input::GetMouseButton(int button) const {
  return button >= 0 && button < 3 && _mouse[static_cast<size_t>(button)];
}
bool Input::GetMouseButtonUp(int button) const {
  return button >= 0 && button < 3 && _mouseUpThisFrame[static_cast<size_t>(button)];
}

void Input::QueueTouchDown(int fingerId, Vec2 position) {
  _queue.push_back({RawKind::TouchDown, fingerId, position});
}
void Input::QueueTouchMove(int fingerId, Vec2 position) {
  _queue.push_back({RawKind::TouchMove, fingerId, position});
}
void Input::QueueTouchUp(int fingerId, Vec2 position) {
  _queue.push_back({RawKind::TouchUp, fingerId, position});
}
void Input::QueueMouseButton(int button, bool down, Vec2 position) {
  _queue.push_back({down ? RawKind::MouseDown : RawKind::MouseUp, button, position});
}
void Input::QueueMouseMove(Vec2 position) {
  _queue.push_back({RawKind::MouseMove, 0, position});
}
void Input::QueueKey(Key key, bool down) {
  _queue.push_back({down ? RawKind::KeyDown : RawKind::KeyUp, static_cast<int>(key), {}});
}

// Also discards events still queued. Current and previous states are reset together, so held keys
// and buttons vanish without reporting a release. The last mouse and pointer positions are kept.
void Input::Clear() {
  _queue.clear();
  _touches.clear();
  _mouse = {};
  _mouseBefore = {};
  _mouseDownThisFrame = {};
  _mouseUpThisFrame = {};
  _keys = {};
  _keysBefore = {};
  _pointerDown = _pointerHeld = _pointerUp = false;
  _pointerFinger = -1;
}

void Input::BeginFrame() {
  // Touches that ended last frame are gone; the rest become stationary until moved.
  std::erase_if(_touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : _touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  _mouseBefore = _mouse;
  _mouseDownThisFrame = {};
  _mouseUpThisFrame = {};
  // Copied before the queue is replayed, because GetKeyDown and GetKeyUp compare the two arrays.
  _keysBefore = _keys;

  for (const RawEvent& e : _queue) {
    switch (e.kind) {
      case RawKind::TouchDown: {
        Touch* existing = nullptr;
        for (Touch& t : _touches)
          if (t.fingerId == e.id) existing = &t;
        // Reusing the entry keeps finger ids unique in _touches, which FindTouch relies on.
        if (existing) {
          existing->position = e.position;
          existing->phase = TouchPhase::Began;
        } else {
          _touches.push_back({e.id, e.position, {}, TouchPhase::Began});
        }
        break;
      }
      case RawKind::TouchMove:
        for (Touch& t : _touches) {
          if (t.fingerId != e.id) continue;
          // Adds up over the frame: moves from (0,0) to (3,0) and then (5,0) give a delta of
          // (5,0).
          t.deltaPosition += e.position - t.position;
          t.position = e.position;
          // A touch that began this frame stays Began even if it also moved.
          if (t.phase == TouchPhase::Stationary) t.phase = TouchPhase::Moved;
        }
        break;
      case RawKind::TouchUp:
        for (Touch& t : _touches) {
          if (t.fingerId != e.id) continue;
          t.deltaPosition += e.position - t.position;
          t.position = e.position;
          t.phase = TouchPhase::Ended;
        }
        break;
      case RawKind::MouseDown:
      case RawKind::MouseUp: {
        if (e.id < 0 || e.id >= 3) break;
        const auto b = static_cast<size_t>(e.id);
        const bool down = e.kind == RawKind::MouseDown;
        // Only a change of state counts, so a repeated down event gives no second press. A press
        // and release in one frame set both flags and leave the button up.
        if (down && !_mouse[b]) _mouseDownThisFrame[b] = true;
        if (!down && _mouse[b]) _mouseUpThisFrame[b] = true;
        _mouse[b] = down;
        _mousePosition = e.position;
        break;
      }
      case RawKind::MouseMove:
        _mousePosition = e.position;
        break;
      case RawKind::KeyDown:
      case RawKind::KeyUp:
        if (e.id >= 0 && e.id < static_cast<int>(Key::Count))
          _keys[static_cast<size_t>(e.id)] = e.kind == RawKind::KeyDown;
        break;
    }
  }
  _queue.clear();

  // Primary pointer: the first touch if any finger is (or was this frame) down.
  if (!_touches.empty() || _pointerFinger >= 0) {
    // The pointer stays with its finger until that finger lifts, even when others join; only then
    // is the front touch chosen.
    const Touch* t = _pointerFinger >= 0 ? FindTouch(_pointerFinger) : nullptr;
    if (!t && !_touches.empty()) t = &_touches.front();
    if (t) {
      _pointerFinger = t->fingerId;
      _pointerPosition = t->position;
      _pointerDown = t->phase == TouchPhase::Began;
      _pointerUp = t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
      _pointerHeld = !_pointerUp;
      // Released at once, so PointerFingerId is already -1 in the frame where PointerUp is true.
      // Another finger still down takes over in the next frame.
      if (_pointerUp) _pointerFinger = -1;
    } else {
      _pointerFinger = -1;
      _pointerDown = _pointerHeld = false;
      _pointerUp = false;
    }
    // While touches are listed, the mouse does not drive the pointer.
    return;
  }
  _pointerDown = _mouseDownThisFrame[0];
  _pointerUp = _mouseUpThisFrame[0];
  _pointerHeld = _mouse[0];
  _pointerPosition = _mousePosition;
}

}  // namespace engine
