// Breakables make room for their break in the frames after they start, a slice at a time:
// the frame booking, a prepared break against an unprepared one, a break before the
// preparation, the prepared broken version staying out of the game, and the spread of the
// work after a room starts and after a reset.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "destruction/breakable.h"
#include "destruction/preparation_schedule.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "tests/destruction/breakable/breakable_fixture.h"
#include "tests/destruction/breakable/furnished_room_fixture.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

struct Booking {
  uint64_t now;
  int units;
  uint64_t frame;
};
struct ScheduleCase {
  const char* name;
  int budget;
  std::vector<Booking> bookings;
};

class ScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleTest, JobsGetTheFramesAfterNowWithinTheBudget) {
  const ScheduleCase& k = GetParam();
  PreparationSchedule schedule(k.budget);
  for (size_t i = 0; i < k.bookings.size(); ++i) {
    const Booking& b = k.bookings[i];
    EXPECT_EQ(schedule.Book(b.now, b.units), b.frame) << "booking " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bookings, ScheduleTest,
    ::testing::Values(
        ScheduleCase{"never_the_frame_that_books", 10, {{5, 1, 6}}},
        ScheduleCase{"fills_a_frame_then_the_next", 10, {{5, 4, 6}, {5, 6, 6}, {5, 1, 7}}},
        ScheduleCase{
            "a_job_over_the_budget_has_a_frame_to_itself", 10, {{5, 3, 6}, {5, 25, 7}, {5, 1, 8}}},
        ScheduleCase{"a_later_booking_starts_after_its_own_frame", 10, {{5, 10, 6}, {20, 1, 21}}},
        ScheduleCase{
            "bookings_queue_while_earlier_ones_wait", 4, {{5, 4, 6}, {5, 4, 7}, {6, 4, 8}}},
        ScheduleCase{"no_units_count_as_one", 1, {{5, 0, 6}, {5, -3, 7}}},
        ScheduleCase{"a_clock_that_went_back_starts_afresh",
                     1,
                     {{50, 1, 51}, {50, 1, 52}, {50, 1, 53}, {2, 1, 3}}},
        ScheduleCase{"a_budget_below_one_is_one", 0, {{5, 1, 6}, {5, 1, 7}}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& p) { return std::string(p.param.name); });

TEST(ScheduleTest, ClearForgetsTheBookings) {
  PreparationSchedule schedule(2);
  for (int i = 0; i < 6; ++i)
    (void)schedule.Book(5, 2);
  schedule.Clear();
  EXPECT_EQ(schedule.Book(5, 1), 6u);
}

/// Positions relative to the breakable and velocities of its pieces.
struct Pieces {
  std::vector<Vec3> offsets, velocities;
};
Pieces PiecesOf(const Breakable& b, Vec3 origin) {
  Pieces p;
  for (const engine::Ref<engine::RigidBody>& ref : b.BrokenBodies()) {
    p.offsets.push_back(ref->GetPosition() - origin);
    p.velocities.push_back(ref->GetVelocity());
  }
  return p;
}

TEST_F(BreakableTest, APreparedBreakPlacesAndThrowsThePiecesLikeAnUnpreparedOne) {
  const Vec3 a{0, 0, 0}, b{20, 0, 0}, blast{-1, 0.2f, 0};
  Breakable* prepared = MakeBreakable("Prepared", a, {.pieces = 3});
  Breakable* unprepared = MakeBreakable("Unprepared", b, {.pieces = 3});
  world.Step();  // both started; their preparations are booked for the next frame
  prepared->PrepareBreak();
  ASSERT_TRUE(prepared->BreakPrepared());
  ASSERT_FALSE(unprepared->BreakPrepared());
  prepared->Break(500, 4, a + blast);
  unprepared->Break(500, 4, b + blast);
  ASSERT_TRUE(prepared->broken && unprepared->broken);
  world.Step(3);
  const Pieces p = PiecesOf(*prepared, a), q = PiecesOf(*unprepared, b);
  ASSERT_EQ(p.offsets.size(), 3u);
  ASSERT_EQ(q.offsets.size(), 3u);
  for (size_t i = 0; i < p.offsets.size(); ++i) {
    EXPECT_LT(Vec3::Distance(p.offsets[i], q.offsets[i]), 1e-3f) << i;
    EXPECT_LT(Vec3::Distance(p.velocities[i], q.velocities[i]), 1e-3f) << i;
    EXPECT_GT(p.velocities[i].Length(), 0.1f) << i;  // thrown by the blast
  }
}

TEST_F(BreakableTest, ABreakBeforeItsPreparationWorksAndThePreparationThenDoesNothing) {
  Breakable* b = MakeBreakable("Early", {0, 0, 0}, {.pieces = 2});
  world.Step();  // started: its preparation is booked for the next frame
  ASSERT_FALSE(b->BreakPrepared());
  b->Break(1e6f);
  ASSERT_TRUE(b->broken);
  for (const engine::Ref<engine::RigidBody>& piece : b->BrokenBodies())
    EXPECT_TRUE(piece->IsActiveAndEnabled());
  world.Step(5);
  EXPECT_FALSE(b->BreakPrepared());
  b->PrepareBreak();
  EXPECT_FALSE(b->BreakPrepared());
}

TEST_F(BreakableTest, APreparedBrokenVersionStaysOutOfTheGameUntilTheBreak) {
  Breakable* b = MakeBreakable("Box", {0, 0, 0}, {.pieces = 3});
  world.Step();
  engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world.GetEngine());
  const size_t bodies = physics.BodyCount(), colliders = physics.ColliderCount();
  world.Step(3);
  ASSERT_TRUE(b->BreakPrepared());
  EXPECT_EQ(physics.BodyCount(), bodies);
  EXPECT_EQ(physics.ColliderCount(), colliders);
  EXPECT_FALSE(b->_brokenVersion->IsActiveInHierarchy());
  std::vector<engine::RigidBody*> found;
  world->FindObjectsOfType(found);
  for (const engine::Ref<engine::RigidBody>& piece : b->BrokenBodies()) {
    EXPECT_FALSE(piece->IsActiveAndEnabled());
    EXPECT_EQ(std::count(found.begin(), found.end(), piece.Get()), 0);
  }
  EXPECT_TRUE(Events("breakable_broken").empty());
  b->Break(1e6f);
  EXPECT_EQ(physics.BodyCount(), bodies - 1 + 3);
}

TEST_F(BreakableTest, ABrokenVersionKeptBesideItsObjectIsPreparedAndPlacedToo) {
  Breakable* b = MakeBreakable("Box", {3, 0, 0}, {.pieces = 2});
  // Moved out of the object: a content file may keep it anywhere in the room.
  b->_brokenVersion->GetTransform().SetParent(nullptr, true);
  world.Step(3);
  ASSERT_TRUE(b->BreakPrepared());
  b->Break(1e6f);
  ASSERT_TRUE(b->broken);
  EXPECT_TRUE(b->_brokenVersion->IsActiveInHierarchy());
  EXPECT_LT(Vec3::Distance(b->_brokenVersion->GetTransform().GetPosition(), {3, 0, 0}), 1e-4f);
  for (const engine::Ref<engine::RigidBody>& piece : b->BrokenBodies())
    EXPECT_TRUE(piece->IsActiveAndEnabled());
}

class RoomPreparationTest : public FurnishedRoomTest {
 protected:
  std::vector<Breakable*> RoomBreakables() const {
    std::vector<Breakable*> all;
    RoomController::instance->SpawnedActiveRoom()->GetComponentsInChildren(all, true);
    std::erase_if(all, [](const Breakable* b) { return b->broken; });
    return all;
  }
  /// Steps frame by frame until every breakable of the room is prepared; the number
  /// prepared in each frame stepped.
  std::vector<int> PreparedPerFrame(int most) {
    std::vector<int> perFrame;
    int before = 0;
    for (int frame = 0; frame < most; ++frame) {
      int now = 0;
      for (const Breakable* b : RoomBreakables())
        now += b->BreakPrepared();
      perFrame.push_back(now - before);
      before = now;
      if (now == static_cast<int>(RoomBreakables().size())) break;
      world.Step();
    }
    return perFrame;
  }
};

TEST_F(RoomPreparationTest, TheRoomsBreakablesArePreparedInSlicesAfterTheRoomStarts) {
  // The fixture stepped the frame that made the room: nothing is prepared in it.
  for (const Breakable* b : RoomBreakables())
    EXPECT_FALSE(b->BreakPrepared()) << b->GetSceneObject().GetName();
  const std::vector<int> perFrame = PreparedPerFrame(60);
  ASSERT_GE(perFrame.size(), 3u);  // spread over frames, not all at once
  EXPECT_EQ(perFrame.front(), 0);
  for (const Breakable* b : RoomBreakables())
    EXPECT_TRUE(b->BreakPrepared()) << b->GetSceneObject().GetName();
}

TEST_F(RoomPreparationTest, AResetPreparesTheFreshRoomAfterTheResetFrame) {
  (void)PreparedPerFrame(60);
  const std::vector<Breakable*> old = RoomBreakables();
  ASSERT_FALSE(old.empty());
  RoomController::instance->ResetRoom();
  // The fresh room's breakables start in the reset frame; none is prepared in it.
  world.Step();
  for (const Breakable* b : RoomBreakables()) {
    EXPECT_FALSE(b->BreakPrepared()) << b->GetSceneObject().GetName();
    EXPECT_EQ(std::count(old.begin(), old.end(), b), 0);
  }
  const std::vector<int> perFrame = PreparedPerFrame(60);
  EXPECT_EQ(perFrame.front(), 0);
  for (const Breakable* b : RoomBreakables()) {
    EXPECT_TRUE(b->BreakPrepared()) << b->GetSceneObject().GetName();
    // Its broken version is the fresh room's own.
    ASSERT_NE(b->_brokenVersion.Get(), nullptr);
    EXPECT_TRUE(b->_brokenVersion->GetTransform().IsChildOf(
        RoomController::instance->SpawnedActiveRoom()->GetTransform()));
  }
}

}  // namespace
}  // namespace Brakkon::test
