// The speed an impact reports is the bodies' speed as the step that finds it begins, however
// that speed came about: a fall, a velocity set by code between steps, a body woken and
// thrown, a kinematic body driven into another, a gravity changed while a body slept.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/box_world.h"

namespace engine::physics {
namespace {

constexpr float kDt = 0.02f;

struct Room {
  PhysicsWorld world;
  ColliderHandle floor, wall;

  Room() {
    floor = AddStatic({0, -0.5f, 0}, {40, 1, 40});
    wall = AddStatic({6.5f, 2, 0}, {1, 4, 4});
  }
  ColliderHandle AddStatic(const Vec3& position, const Vec3& size) {
    const ColliderHandle h = AddStaticBox(world, position, size);
    world.SetReportContacts(h, true);
    return h;
  }
  BodyHandle AddBox(const Vec3& position, ColliderHandle& collider, bool kinematic = false) {
    BodyDesc b = BodyAt(position);
    b.isKinematic = kinematic;
    const BodyHandle body = AddBoxBody(world, b, {1, 1, 1}, &collider);
    world.SetReportContacts(collider, true);
    return body;
  }
  void SettleAsleep(BodyHandle body) {
    for (int i = 0; i < 600 && !world.IsSleeping(body); ++i)
      world.Step(kDt);
    ASSERT_TRUE(world.IsSleeping(body));
  }
  // The speed of the pair (x, y)'s first event of `phase` within `steps` steps; -1 without
  // one.
  float FirstImpactSpeed(ColliderHandle x, ColliderHandle y, int steps,
                         const std::function<void(int)>& beforeStep = {},
                         PairPhase phase = PairPhase::Enter) {
    for (int i = 0; i < steps; ++i) {
      if (beforeStep) beforeStep(i);
      world.Step(kDt);
      for (const PairEvent& e : world.PairEvents()) {
        if (e.phase == phase && ((e.a == x && e.b == y) || (e.a == y && e.b == x)))
          return e.relativeVelocity.Length();
      }
    }
    return -1.0f;
  }
  // A box asleep where it lies, its lasting contacts reported.
  BodyHandle AddSleeper(const Vec3& position, ColliderHandle& collider) {
    const BodyHandle body = AddBox(position, collider);
    world.SetReportStay(collider, true);
    SettleAsleep(body);
    return body;
  }
};

struct ImpactCase {
  const char* name;
  // Sets the room up and returns the speed of the impact it watches.
  std::function<float(Room&)> run;
  float low, high;  // m/s
};

void PrintTo(const ImpactCase& c, std::ostream* out) {
  *out << c.name;
}

class ImpactSpeed : public ::testing::TestWithParam<ImpactCase> {};

TEST_P(ImpactSpeed, IsTheSpeedAsTheStepBegins) {
  Room room;
  const float speed = GetParam().run(room);
  EXPECT_GT(speed, GetParam().low);
  EXPECT_LT(speed, GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImpactSpeed,
    ::testing::Values(
        // Dropped from 2 m above the floor (its face 1.5 m up): sqrt(2 g h) = 5.4 m/s.
        ImpactCase{"AFall",
                   [](Room& r) {
                     ColliderHandle box;
                     r.AddBox({0, 2, 0}, box);
                     return r.FirstImpactSpeed(box, r.floor, 100);
                   },
                   4.9f, 6.0f},
        // Asleep on the floor, then thrown down into it at 6 m/s between two steps: the
        // lasting contact carries that speed in the very next step.
        ImpactCase{"AResterThrownDown",
                   [](Room& r) {
                     ColliderHandle box;
                     const BodyHandle body = r.AddSleeper({0, 0.5f, 0}, box);
                     r.world.SetVelocity(body, {0, -6, 0});
                     return r.FirstImpactSpeed(box, r.floor, 1, {}, PairPhase::Stay);
                   },
                   5.5f, 6.5f},
        // Asleep against the wall, then thrown into it at 9 m/s.
        ImpactCase{"ASleeperThrownAtTheWall",
                   [](Room& r) {
                     ColliderHandle box;
                     const BodyHandle body = r.AddSleeper({5.5f, 0.5f, 0}, box);
                     r.world.SetVelocity(body, {9, 0, 0});
                     return r.FirstImpactSpeed(box, r.wall, 1, {}, PairPhase::Stay);
                   },
                   8.5f, 9.5f},
        // A kinematic box driven at 5 m/s into a box asleep on the floor.
        ImpactCase{
            "AKinematicDrivenIn",
            [](Room& r) {
              ColliderHandle target, pusher;
              const BodyHandle sleeper = r.AddBox({0, 0.5f, 0}, target);
              r.SettleAsleep(sleeper);
              const BodyHandle driven = r.AddBox({-3, 0.5f, 0}, pusher, true);
              return r.FirstImpactSpeed(target, pusher, 60, [&](int i) {
                r.world.MoveKinematic(driven, {-3 + 5 * kDt * (i + 1), 0.5f, 0}, Quat::Identity());
              });
            },
            4.5f, 5.5f},
        // Gravity turned upwards while a box sleeps on the floor; woken, it rises into a
        // ceiling 2 m above it with the new gravity: about 6.3 m/s.
        ImpactCase{"AGravityChangedWhileAsleep",
                   [](Room& r) {
                     ColliderHandle box;
                     const BodyHandle body = r.AddBox({-4, 0.5f, 0}, box);
                     r.SettleAsleep(body);
                     const ColliderHandle ceiling = r.AddStatic({-4, 3.5f, 0}, {4, 1, 4});
                     r.world.SetGravity({0, 9.81f, 0});
                     for (int i = 0; i < 20; ++i)
                       r.world.Step(kDt);
                     EXPECT_TRUE(r.world.IsSleeping(body));
                     r.world.WakeUp(body);
                     return r.FirstImpactSpeed(box, ceiling, 100);
                   },
                   5.7f, 6.8f}),
    [](const ::testing::TestParamInfo<ImpactCase>& c) { return std::string(c.param.name); });

// A body asleep when the world's gravity changed takes the new gravity from its first step
// awake.
TEST(WokenBody, FallsWithTheGravitySetWhileItSlept) {
  Room room;
  ColliderHandle box;
  const BodyHandle body = room.AddBox({0, 0.5f, 0}, box);
  room.SettleAsleep(body);
  room.world.SetGravity({0, 9.81f, 0});
  room.world.Step(kDt);
  ASSERT_TRUE(room.world.IsSleeping(body));
  room.world.WakeUp(body);
  room.world.Step(kDt);
  EXPECT_NEAR(room.world.Velocity(body).y, 9.81f * kDt, 0.05f);
}

}  // namespace
}  // namespace engine::physics
