#pragma once
// Turns SDL events into Input's queued events. Separate from Window so tests can feed it
// hand-made SDL events without a display. Internal to the window module.

#include <array>
#include <cstddef>
#include <cstdint>

union SDL_Event;

namespace engine {

class Input;

class EventTranslator {
 public:
  /// Drawable size in pixels and the window size in screen units (they differ on high-DPI
  /// displays); mouse positions are scaled from the second to the first.
  void SetSizes(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight);

  /// Queues what `event` means for the game into `input`. Quit, focus loss and resizes are
  /// remembered for the window to act on.
  void Translate(const SDL_Event& event, Input& input);

  bool QuitRequested() const { return _quit; }
  /// True once after the window changed size (cleared by TakeResize).
  bool TakeResize() {
    const bool r = _resized;
    _resized = false;
    return r;
  }

  static constexpr int kMaxFingers = 10;

 private:
  /// Small stable finger ids (0, 1, ...) for SDL's 64-bit ones; -1 when all are in use.
  int FingerSlot(int64_t sdlFinger, bool allocate);
  void ReleaseFinger(int slot) { _fingers[static_cast<size_t>(slot)] = kFree; }

  static constexpr int64_t kFree = INT64_MIN;
  std::array<int64_t, kMaxFingers> _fingers = [] {
    std::array<int64_t, kMaxFingers> a{};
    a.fill(kFree);
    return a;
  }();
  int _drawableW = 1, _drawableH = 1;
  float _scaleX = 1.0f, _scaleY = 1.0f;
  bool _quit = false;
  bool _resized = false;
};

}  // namespace engine
