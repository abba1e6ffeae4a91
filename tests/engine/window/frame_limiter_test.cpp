/*
 * Checks the deadline arithmetic on made-up time points, so the results do not depend on the real
 * clock, and the way a target rate becomes a period.
 */
#include <gtest/gtest.h>

#include "engine/window/frame_limiter.h"

namespace engine {
namespace {

using Clock = FrameLimiter::Clock;
using std::chrono::milliseconds;

TEST(FrameLimiterTest, NextFrameIsOnePeriodAfterThePrevious) {
  const Clock::time_point t0{};
  const auto period = milliseconds(16);
  EXPECT_EQ(FrameLimiter::NextDeadline(t0, t0 + milliseconds(5), period), t0 + period);
  // Slightly late: keep the rhythm.
  EXPECT_EQ(FrameLimiter::NextDeadline(t0, t0 + milliseconds(20), period), t0 + period);
}

TEST(FrameLimiterTest, AFrameFarBehindRestartsTheScheduleInsteadOfRushing) {
  const Clock::time_point t0{};
  const auto now = t0 + milliseconds(100);
  // Keeping the rhythm would give 16 ms, already 84 ms in the past, and the following frames would
  // run without a pause to catch up.
  EXPECT_EQ(FrameLimiter::NextDeadline(t0, now, milliseconds(16)), now);
}

TEST(FrameLimiterTest, TargetSetsThePeriod) {
  FrameLimiter limiter(50);
  EXPECT_NEAR(limiter.PeriodSeconds(), 0.02, 1e-9);
  limiter.SetTarget(0);
  EXPECT_EQ(limiter.PeriodSeconds(), 0.0);
  limiter.Wait();  // no limit: returns at once
  // A negative target is stored as 0, which means no limit.
  limiter.SetTarget(-5);
  EXPECT_EQ(limiter.Target(), 0);
}

}  // namespace
}  // namespace engine
