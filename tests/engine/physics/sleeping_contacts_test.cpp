// Contacts of a resting stack: while it sleeps its pairs stay tracked without any event,
// and whatever changes them (a moved or new static, a teleport, an impact, a listener
// switched on) is reported at the next step as if every pair had been read again.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/box_world.h"

namespace engine::physics {
namespace {

constexpr float kDt = 0.02f;

// A floor, box `low` resting on it and box `high` resting on `low`, all asleep.
struct RestingStack {
  PhysicsWorld world;
  ColliderHandle floor, low, high;
  BodyHandle lowBody, highBody;

  RestingStack() {
    floor = AddStatic({0, -0.5f, 0}, {20, 1, 20});
    lowBody = AddBox({0, 0.5f, 0}, low);
    highBody = AddBox({0, 1.5f, 0}, high);
    for (int i = 0; i < 600 && !(world.IsSleeping(lowBody) && world.IsSleeping(highBody)); ++i)
      world.Step(kDt);
  }

  ColliderHandle AddStatic(const Vec3& position, const Vec3& size) {
    return AddStaticBox(world, position, size);
  }

  BodyHandle AddBox(const Vec3& position, ColliderHandle& collider) {
    return AddBoxBody(world, BodyAt(position), {1, 1, 1}, &collider);
  }
};

// How often each phase of the pair (x, y) came over `steps` steps.
struct PhaseCounts {
  int enter = 0, stay = 0, exit = 0;
};

PhaseCounts Count(RestingStack& s, ColliderHandle x, ColliderHandle y, int steps,
                  std::vector<PairEvent>* all = nullptr) {
  PhaseCounts n;
  for (int i = 0; i < steps; ++i) {
    s.world.Step(kDt);
    for (const PairEvent& e : s.world.PairEvents()) {
      if (all) all->push_back(e);
      if (!((e.a == x && e.b == y) || (e.a == y && e.b == x))) continue;
      n.enter += e.phase == PairPhase::Enter;
      n.stay += e.phase == PairPhase::Stay;
      n.exit += e.phase == PairPhase::Exit;
    }
  }
  return n;
}

TEST(SleepingContacts, ARestingStackStaysTrackedWithoutEvents) {
  RestingStack s;
  ASSERT_TRUE(s.world.IsSleeping(s.lowBody));
  ASSERT_TRUE(s.world.IsSleeping(s.highBody));
  std::vector<PairEvent> all;
  Count(s, s.low, s.high, 100, &all);
  EXPECT_TRUE(all.empty());
  // Still known as touching: woken, the pairs go on (Stay), they do not begin again.
  s.world.WakeUp(s.highBody);
  const PhaseCounts stacked = Count(s, s.low, s.high, 5);
  EXPECT_EQ(stacked.enter, 0);
  EXPECT_EQ(stacked.exit, 0);
  EXPECT_GT(stacked.stay, 0);
}

TEST(SleepingContacts, ASleepingStackStaysInsideATriggerAroundIt) {
  RestingStack s;
  ColliderDesc zone;
  zone.shape.kind = ShapeKind::Box;
  zone.shape.size = {6, 6, 6};
  zone.position = {0, 2, 0};
  zone.isTrigger = true;
  const ColliderHandle inside = s.world.CreateCollider(zone);
  const PhaseCounts entering = Count(s, inside, s.high, 1);
  EXPECT_EQ(entering.enter, 1);
  ASSERT_TRUE(s.world.IsSleeping(s.highBody));
  // Asleep, the box is still inside: the overlap goes on and never ends.
  const PhaseCounts resting = Count(s, inside, s.high, 100);
  EXPECT_EQ(resting.exit, 0);
  EXPECT_EQ(resting.enter, 0);
  EXPECT_EQ(resting.stay, 100);
}

struct ChangeCase {
  const char* name;
  // Changes the sleeping stack; returns the pair to watch.
  std::function<std::pair<ColliderHandle, ColliderHandle>(RestingStack&)> change;
  int enters, exits;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
  *out << c.name;
}

class SleepingStackChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SleepingStackChange, IsReportedAtTheNextStep) {
  RestingStack s;
  ASSERT_TRUE(s.world.IsSleeping(s.lowBody));
  const auto [x, y] = GetParam().change(s);
  // The first step after the change carries its events; none come after it.
  const PhaseCounts first = Count(s, x, y, 1);
  const PhaseCounts later = Count(s, x, y, 30);
  EXPECT_EQ(first.enter, GetParam().enters);
  EXPECT_EQ(first.exit, GetParam().exits);
  EXPECT_EQ(later.enter, 0);
  EXPECT_EQ(later.exit, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SleepingStackChange,
    ::testing::Values(
        // The floor taken away under the sleeping stack (the boxes stay asleep in the air).
        ChangeCase{"FloorMovedAway",
                   [](RestingStack& s) {
                     s.world.SetColliderPose(s.floor, {0, -20, 0}, Quat::Identity(), {1, 1, 1});
                     return std::pair{s.floor, s.low};
                   },
                   0, 1},
        // A wall put against the sleeping top box.
        ChangeCase{"StaticAddedAgainstIt",
                   [](RestingStack& s) {
                     const ColliderHandle wall = s.AddStatic({1.0f, 1.5f, 0}, {1.02f, 1, 1});
                     return std::pair{wall, s.high};
                   },
                   1, 0},
        // The top box lifted off the stack.
        ChangeCase{"TopTeleportedUp",
                   [](RestingStack& s) {
                     s.world.SetPose(s.highBody, {0, 6, 0}, Quat::Identity());
                     return std::pair{s.low, s.high};
                   },
                   0, 1},
        // Reports switched off on both sides end the pair; switched on again, it begins.
        ChangeCase{"ReportsBackOn",
                   [](RestingStack& s) {
                     s.world.SetReportContacts(s.low, false);
                     s.world.SetReportContacts(s.high, false);
                     s.world.Step(kDt);
                     s.world.SetReportContacts(s.high, true);
                     return std::pair{s.low, s.high};
                   },
                   1, 0},
        // A box dropped on the stack wakes it: the stack's own contacts go on.
        ChangeCase{"WokenByAnImpact",
                   [](RestingStack& s) {
                     ColliderHandle third;
                     s.AddBox({0, 4, 0}, third);
                     return std::pair{s.low, s.high};
                   },
                   0, 0}),
    [](const ::testing::TestParamInfo<ChangeCase>& c) { return std::string(c.param.name); });

TEST(SleepingContacts, AnImpactOnASleepingStackBeginsOnceWithItsSpeed) {
  RestingStack s;
  ASSERT_TRUE(s.world.IsSleeping(s.highBody));
  ColliderHandle third;
  s.AddBox({0, 4, 0}, third);
  int enters = 0;
  float speed = 0;
  for (int i = 0; i < 100; ++i) {
    s.world.Step(kDt);
    for (const PairEvent& e : s.world.PairEvents()) {
      if (e.phase != PairPhase::Enter || !(e.a == third || e.b == third)) continue;
      ++enters;
      speed = e.relativeVelocity.Length();
      EXPECT_TRUE(e.a == s.high || e.b == s.high);
    }
  }
  EXPECT_EQ(enters, 1);
  // From 1.5 m above the top: about sqrt(2 g h) = 5.4 m/s; the sleeping box stood still.
  EXPECT_GT(speed, 4.8f);
  EXPECT_LT(speed, 6.0f);
}

}  // namespace
}  // namespace engine::physics
