#pragma once
// Paces the frame loop to a target frame rate by sleeping out the rest of each frame.

#include <chrono>

namespace engine {

class FrameLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  /// `framesPerSecond` <= 0 means no limit.
  explicit FrameLimiter(int framesPerSecond = 60) { SetTarget(framesPerSecond); }
  void SetTarget(int framesPerSecond);
  int Target() const { return _fps; }

  /// Sleeps until the next frame is due. A frame that ran late is not made up for by
  /// rushing the next ones: the schedule restarts from now.
  void Wait();
  /// The frame period in seconds (0 without a limit).
  double PeriodSeconds() const;

  /// Where the next frame is due, given the previous deadline and the current time (pure;
  /// what Wait() uses).
  static Clock::time_point NextDeadline(Clock::time_point previous, Clock::time_point now,
                                        Clock::duration period);

 private:
  int _fps = 60;
  Clock::duration _period{};
  Clock::time_point _deadline{};
  bool _started = false;
};

}  // namespace engine
