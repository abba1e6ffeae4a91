#pragma once
// The size of the picture the game draws into, in pixels. The window keeps it up to date;
// headless runs keep the size they were given. Game code reads it for aspect decisions.

namespace engine {

class Screen {
 public:
  static int Width() { return _width; }
  static int Height() { return _height; }
  /// Width divided by height (1 for a degenerate size).
  static float Aspect() { return _height > 0 ? static_cast<float>(_width) / _height : 1.0f; }
  /// Set by the window on creation and resize (and by headless runs and tests).
  static void SetSize(int width, int height) {
    _width = width > 0 ? width : 1;
    _height = height > 0 ? height : 1;
  }
  /// The display's target frame rate (frames per second; 0 = as fast as possible).
  static int TargetFrameRate() { return _targetFrameRate; }
  static void SetTargetFrameRate(int fps) { _targetFrameRate = fps < 0 ? 0 : fps; }

 private:
  static inline int _width = 1280;
  static inline int _height = 720;
  static inline int _targetFrameRate = 60;
};

}  // namespace engine
