#pragma once
// Game time. A frame advances game time by the real frame time multiplied by the time
// scale; physics steps of a fixed 0.02 s of game time are taken as game time accrues, so
// a time scale of 0.2 makes both five times slower. Unscaled time follows the real clock.

#include <cstdint>

namespace engine {

class Clock {
 public:
  /// Frame time in game seconds; inside a physics step, the fixed step.
  float DeltaTime() const { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
  float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
  /// Game seconds since start (inside a physics step, the time of that step).
  double GameTime() const { return _inFixedStep ? _fixedTime : _gameTime; }
  double UnscaledTime() const { return _unscaledTime; }
  float TimeScale() const { return _timeScale; }
  /// 0 pauses the game; negative values are treated as 0.
  void SetTimeScale(float scale) { _timeScale = scale > 0 ? scale : 0; }
  float FixedDeltaTime() const { return _fixedDeltaTime; }
  void SetFixedDeltaTime(float seconds) { _fixedDeltaTime = seconds > 1e-4f ? seconds : 1e-4f; }
  double FixedTime() const { return _fixedTime; }
  /// Frames begun so far; the first frame is 1.
  uint64_t FrameCount() const { return _frameCount; }
  bool InFixedStep() const { return _inFixedStep; }
  /// A long frame (a stall) advances game time by at most this many real seconds.
  float maximumDeltaTime = 1.0f / 3.0f;

 private:
  friend class Engine;
  float _deltaTime = 0, _unscaledDeltaTime = 0;
  double _gameTime = 0, _unscaledTime = 0, _fixedTime = 0;
  double _fixedAccumulator = 0;
  float _timeScale = 1, _fixedDeltaTime = 0.02f;
  uint64_t _frameCount = 0;
  bool _inFixedStep = false;
};

/// Shortcuts to the clock of the running engine.
namespace Time {
float DeltaTime();
float UnscaledDeltaTime();
double GameTime();
double UnscaledTime();
float TimeScale();
void SetTimeScale(float scale);
float FixedDeltaTime();
uint64_t FrameCount();
}  // namespace Time

}  // namespace engine
