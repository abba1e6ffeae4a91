/*
 * Tests routine waits by having Runner note a label and the frame number at the points its
 * routines reach, which the tests then compare with exact frames. StartRoutine runs the body up to
 * its first wait at once, and the later parts resume during world Steps. Tests that look up a
 * frame number Step once before starting, so that the start falls in frame 1 and 0 is free to mean
 * "not reached".
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/test_world.h"

namespace engine::testing {
namespace {

class Runner : public Component {
  BRAKKON_COMPONENT(Runner)
 public:
  std::vector<std::pair<std::string, uint64_t>> marks;  // what happened, in which frame

  void Mark(const std::string& what) { marks.emplace_back(what, Time::FrameCount()); }

  Routine WaitGame(double seconds) {
    Mark("begin");
    co_await WaitSeconds(seconds);
    Mark("end");
  }
  Routine WaitReal(double seconds) {
    co_await WaitRealSeconds(seconds);
    Mark("real");
  }
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame();
      Mark("frame");
    }
  }
  Routine Inner() {
    Mark("inner-begin");
    co_await NextFrame();
    Mark("inner-end");
  }
  Routine Outer() {
    Mark("outer-begin");
    co_await Inner();
    Mark("outer-end");
  }
  Routine EndOfFrameThenPhysics() {
    co_await WaitEndOfFrame();
    Mark("end-of-frame");
    co_await WaitPhysicsStep();
    Mark("physics");
  }
  // Takes a pointer because the handle exists only once StartRoutine has returned. It is read
  // after the first wait, by which time the caller has stored it, and the caller's variable must
  // still be alive then.
  Routine StopsOnlyItself(const RoutineHandle* self) {
    co_await NextFrame();
    StopRoutine(*self);
    co_await NextFrame();
    Mark("never");
  }
  Routine StopsItself() {
    Mark("a");
    // Called while this very routine is running, so its own frame must survive the call; the wait
    // that follows never ends.
    StopAllRoutines();
    co_await NextFrame();
    Mark("never");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  TestWorld world{1.0 / 60.0};
  Runner* runner = world.Spawn("runner")->AddComponent<Runner>();
  // Finds the first mark with this label, so a repeated one such as "frame" gives its earliest
  // frame. No mark gives 0.
  uint64_t FrameOf(const std::string& what) const {
    for (const auto& [w, f] : runner->marks)
      if (w == what) return f;
    return 0;
  }
};

TEST_F(RoutineTest, FirstStepRunsAtOnce) {
  world.Step();
  runner->StartRoutine(runner->WaitGame(10));
  EXPECT_EQ(FrameOf("begin"), 1u);
}

TEST_F(RoutineTest, WaitOfZeroResumesInALaterFrame) {
  world.Step();
  runner->StartRoutine(runner->WaitGame(0));
  // Even a wait of zero suspends: there is no "end" mark until the next Step, in frame 2.
  EXPECT_EQ(FrameOf("end"), 0u);
  world.Step();
  EXPECT_EQ(FrameOf("end"), 2u);
}

TEST_F(RoutineTest, GameSecondsStretchUnderSlowMotionRealSecondsDoNot) {
  world->GetClock().SetTimeScale(0.2f);
  world.Step();
  runner->StartRoutine(runner->WaitGame(1.0));
  runner->StartRoutine(runner->WaitReal(1.0));
  // At scale 0.2, 1.05 s real is 0.21 s of game time: the real wait is over, the game wait is not.
  world.Simulate(1.05);
  EXPECT_NE(FrameOf("real"), 0u);
  EXPECT_EQ(FrameOf("end"), 0u);
  // Now 4.85 s real, or 0.97 s of game time, still just short. The 0.3 s below brings it to 1.03
  // s.
  world.Simulate(3.8);
  EXPECT_EQ(FrameOf("end"), 0u);
  world.Simulate(0.3);
  // 1 game second at scale 0.2 and 60 frames a second: 300 frames after frame 1.
  EXPECT_NEAR(static_cast<double>(FrameOf("end")), 301.0, 1.0);
}

TEST_F(RoutineTest, NextFrameCountsFrames) {
  world.Step();
  runner->StartRoutine(runner->Frames(3));
  // Two Steps more than the routine needs, to show that it leaves no marks after its third.
  world.Step(5);
  std::vector<uint64_t> frames;
  for (const auto& [w, f] : runner->marks)
    frames.push_back(f);
  EXPECT_EQ(frames, (std::vector<uint64_t>{2, 3, 4}));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndFirst) {
  world.Step();
  runner->StartRoutine(runner->Outer());
  world.Step(2);
  std::vector<std::string> order;
  for (const auto& [w, f] : runner->marks)
    order.push_back(w);
  EXPECT_EQ(order,
            (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
  // The outer routine goes on in the same frame in which the inner one ends, with no extra frame
  // between them.
  EXPECT_EQ(FrameOf("outer-end"), 2u);
  EXPECT_EQ(world->GetRoutines().Count(), 0u);
}

TEST_F(RoutineTest, EndOfFrameAndPhysicsStepWaits) {
  // A world of its own at 0.02 s a frame, so that a physics step falls in each frame; the
  // fixture's 1/60 s frames are shorter than that.
  TestWorld w(0.02);
  auto* r = w.Spawn("r")->AddComponent<Runner>();
  w.Step();
  r->StartRoutine(r->EndOfFrameThenPhysics());
  w.Step(2);
  ASSERT_EQ(r->marks.size(), 2u);
  EXPECT_EQ(r->marks[0], (std::pair<std::string, uint64_t>{"end-of-frame", 2}));
  // The wait begins at the end of frame 2, after that frame's physics, so the next step is in
  // frame 3.
  EXPECT_EQ(r->marks[1], (std::pair<std::string, uint64_t>{"physics", 3}));
}

TEST_F(RoutineTest, DisablingOrDestroyingTheOwnerStopsItsRoutines) {
  world.Step();
  RoutineHandle h = runner->StartRoutine(runner->Frames(100));
  world.Step(2);
  EXPECT_TRUE(world->GetRoutines().IsRunning(h));
  runner->GetSceneObject().SetActive(false);
  // Deactivating stops the routine at once, with no Step needed. Destroying is queued, so the
  // count further down is read only after a Step.
  EXPECT_FALSE(world->GetRoutines().IsRunning(h));
  runner->GetSceneObject().SetActive(true);
  EXPECT_TRUE(runner->StartRoutine(runner->Frames(100)).id != 0);
  world->Destroy(&runner->GetSceneObject());
  world.Step();
  EXPECT_EQ(world->GetRoutines().Count(), 0u);
}

TEST_F(RoutineTest, StopByHandleAndStopAllFromInside) {
  world.Step();
  RoutineHandle a = runner->StartRoutine(runner->Frames(10));
  RoutineHandle b = runner->StartRoutine(runner->Frames(10));
  runner->StopRoutine(a);
  world.Step();
  EXPECT_FALSE(world->GetRoutines().IsRunning(a));
  EXPECT_TRUE(world->GetRoutines().IsRunning(b));
  // Stops b as well as itself, since both belong to runner.
  runner->StartRoutine(runner->StopsItself());
  world.Step(2);
  EXPECT_FALSE(world->GetRoutines().IsRunning(b));
  EXPECT_EQ(FrameOf("never"), 0u);
  EXPECT_EQ(world->GetRoutines().Count(), 0u);
}

// StopAll skips owners with nothing running: each owner's routines are counted as they start
// and end, whichever way one ends (at its last line, stopped by handle, or stopping itself
// while it runs) while another of the same owner goes on.
TEST_F(RoutineTest, StopAllStopsEveryRoutineOfItsOwnerAfterAnyWayOfEnding) {
  Runner* other = world.Spawn("other")->AddComponent<Runner>();
  RoutineScheduler& routines = world->GetRoutines();
  world.Step();
  // A control: stopping runner's routines must leave this one alone in each round.
  const RoutineHandle others = other->StartRoutine(other->Frames(100));
  enum class End { LastLine, ByHandle, Itself };
  for (const End end : {End::LastLine, End::ByHandle, End::Itself}) {
    SCOPED_TRACE(static_cast<int>(end));
    // Stays running while the other one ends, so the owner's count should go from two to one.
    const RoutineHandle goesOn = runner->StartRoutine(runner->Frames(100));
    RoutineHandle first;
    if (end == End::LastLine) first = runner->StartRoutine(runner->Frames(1));
    if (end == End::ByHandle) first = runner->StartRoutine(runner->Frames(100));
    if (end == End::Itself) first = runner->StartRoutine(runner->StopsOnlyItself(&first));
    if (end == End::ByHandle) runner->StopRoutine(first);
    // The first Step lets the routine end or stop itself; the second would expose one that wrongly
    // resumed.
    world.Step(2);
    EXPECT_FALSE(routines.IsRunning(first));
    ASSERT_TRUE(routines.IsRunning(goesOn));
    // If an ending had been counted twice, the owner would seem to have nothing running and goesOn
    // would be skipped here.
    runner->StopAllRoutines();
    EXPECT_FALSE(routines.IsRunning(goesOn));
    EXPECT_TRUE(routines.IsRunning(others));
  }
  EXPECT_EQ(FrameOf("never"), 0u);
  other->StopAllRoutines();
  EXPECT_EQ(routines.Count(), 0u);
}

TEST_F(RoutineTest, RefusedOnInactiveOwner) {
  runner->SetEnabled(false);
  // A disabled component gets an empty handle back and no routine is started.
  EXPECT_TRUE(runner->StartRoutine(runner->Frames(1)).Empty());
}

}  // namespace
}  // namespace engine::testing
