/*
 * Keeps a running deadline that moves on by one period per Wait, so a slightly late frame shortens
 * the next sleep and the average rate holds.
 */
#include "engine/window/frame_limiter.h"

#include <thread>

namespace engine {

void FrameLimiter::SetTarget(int framesPerSecond) {
  _fps = framesPerSecond > 0 ? framesPerSecond : 0;
  _period =
      _fps > 0
          ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / _fps))
          : Clock::duration::zero();
  // The next Wait only records the current time, so a deadline from the old rate is not carried
  // over.
  _started = false;
}

double FrameLimiter::PeriodSeconds() const {
  return std::chrono::duration<double>(_period).count();
}

// With a period of 16 ms and a previous deadline of 100, a now of 130 gives 116, already past, so
// Wait does not sleep; 133 gives 133.
FrameLimiter::Clock::time_point FrameLimiter::NextDeadline(Clock::time_point previous,
                                                           Clock::time_point now,
                                                           Clock::duration period) {
  const Clock::time_point next = previous + period;
  // More than one frame behind: start afresh instead of running a burst of short frames.
  if (now > next + period) return now;
  return next;
}

void FrameLimiter::Wait() {
  if (_period == Clock::duration::zero()) return;
  const Clock::time_point now = Clock::now();
  if (!_started) {
    _started = true;
    _deadline = now;
    return;
  }
  _deadline = NextDeadline(_deadline, now, _period);
  if (_deadline > now) std::this_thread::sleep_until(_deadline);
}

}  // namespace engine
