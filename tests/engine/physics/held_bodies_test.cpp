// Bodies held still (Hold / LetGo) and bodies that sweep against static geometry only
// (SetSweepStaticOnly): a held body stays where it is and still stops what falls on it, two held
// bodies never touch, any push lets one go, and a body that sweeps against static geometry only
// still cannot pass through a thin static pane however fast it flies.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/box_world.h"

namespace engine::physics {
namespace {

constexpr float kDt = 1.0f / 50.0f;

BodyHandle Box(PhysicsWorld& world, const Vec3& at, float half = 0.1f) {
  return AddBoxBody(world, BodyAt(at), {2 * half, 2 * half, 2 * half});
}

void Floor(PhysicsWorld& world) {
  AddStaticBox(world, {0, -0.5f, 0}, {20, 1, 20});
}

Vec3 PositionOf(const PhysicsWorld& world, BodyHandle body) {
  Vec3 p;
  Quat q;
  world.GetPose(body, p, q);
  return p;
}

TEST(HeldBody, StaysWhereItWasHeldAndStopsWhatFallsOnIt) {
  PhysicsWorld world;
  Floor(world);
  // Held in mid-air, while falling.
  const BodyHandle held = Box(world, {0, 1, 0});
  world.SetVelocity(held, {0, -3, 0});
  world.Step(kDt);
  const Vec3 heldAt = PositionOf(world, held);
  ASSERT_TRUE(world.Hold(held));
  const BodyHandle dropped = Box(world, {0, 1.6f, 0});
  for (int i = 0; i < 100; ++i)
    world.Step(kDt);
  EXPECT_TRUE(world.IsHeld(held));
  EXPECT_TRUE(world.IsSleeping(held));
  EXPECT_FALSE(world.IsKinematic(held));
  EXPECT_EQ(PositionOf(world, held), heldAt);
  // The dropped box lies on the held one (its top at heldAt.y + 0.1).
  EXPECT_NEAR(PositionOf(world, dropped).y, heldAt.y + 0.2f, 0.02f);
  EXPECT_FALSE(world.IsHeld(dropped));
}

TEST(HeldBody, HeldBodiesDoNotTouchEachOther) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  const BodyHandle a = Box(world, {0, 0, 0});
  const BodyHandle b = Box(world, {0.05f, 0, 0});  // overlapping a
  ASSERT_TRUE(world.Hold(a));
  ASSERT_TRUE(world.Hold(b));
  for (int i = 0; i < 5; ++i) {
    world.Step(kDt);
    EXPECT_TRUE(world.PairEvents().empty());
  }
}

TEST(HeldBody, LetGoFallsFromWhereItWasHeld) {
  PhysicsWorld world;
  Floor(world);
  const BodyHandle body = Box(world, {0, 1, 0});
  ASSERT_TRUE(world.Hold(body));
  for (int i = 0; i < 10; ++i)
    world.Step(kDt);
  world.LetGo(body);
  EXPECT_FALSE(world.IsHeld(body));
  EXPECT_FALSE(world.IsSleeping(body));
  for (int i = 0; i < 100; ++i)
    world.Step(kDt);
  EXPECT_NEAR(PositionOf(world, body).y, 0.1f, 0.02f);  // on the floor
}

struct Push {
  const char* name;
  std::function<void(PhysicsWorld&, BodyHandle)> push;
};

class HeldBodyPushed : public ::testing::TestWithParam<Push> {};

TEST_P(HeldBodyPushed, IsLetGoAndMoves) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  const BodyHandle body = Box(world, {0, 1, 0});
  ASSERT_TRUE(world.Hold(body));
  world.Step(kDt);
  GetParam().push(world, body);
  EXPECT_FALSE(world.IsHeld(body));
  for (int i = 0; i < 10; ++i)
    world.Step(kDt);
  EXPECT_GT((PositionOf(world, body) - Vec3{0, 1, 0}).Length(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Pushes, HeldBodyPushed,
    ::testing::Values(Push{"Force",
                           [](PhysicsWorld& w, BodyHandle b) {
                             w.AddForce(b, {0, 0, 50});
                           }},
                      Push{"Impulse",
                           [](PhysicsWorld& w, BodyHandle b) {
                             w.AddForce(b, {0, 0, 2}, ForceMode::Impulse);
                           }},
                      Push{"AtAPoint",
                           [](PhysicsWorld& w, BodyHandle b) {
                             w.AddForceAtPosition(b, {0, 0, 2}, {0.1f, 1, 0}, ForceMode::Impulse);
                           }},
                      Push{"Blast",
                           [](PhysicsWorld& w, BodyHandle b) {
                             w.AddExplosionForce(b, 5, {0, 1, -1}, 3, 0, ForceMode::Impulse);
                           }},
                      Push{"Velocity",
                           [](PhysicsWorld& w, BodyHandle b) {
                             w.SetVelocity(b, {0, 0, 1});
                           }},
                      Push{"Spin",
                           [](PhysicsWorld& w, BodyHandle b) {
                             // A spin alone moves the box's centre when it is off the centre of
                             // mass: push too, so the test sees it has been let go and is simulated
                             // again.
                             w.SetAngularVelocity(b, {0, 5, 0});
                             w.AddForce(b, {0, 0, 1}, ForceMode::VelocityChange);
                           }},
                      Push{"WakeUpThenFall",
                           [](PhysicsWorld& w, BodyHandle b) {
                             w.WakeUp(b);
                             w.SetGravity({0, -9.81f, 0});
                           }}),
    [](const auto& push) { return std::string(push.param.name); });

TEST(HeldBody, ABlastOutOfReachLeavesItHeld) {
  PhysicsWorld world;
  const BodyHandle body = Box(world, {0, 1, 0});
  ASSERT_TRUE(world.Hold(body));
  world.AddExplosionForce(body, 5, {0, 1, -10}, 3, 0, ForceMode::Impulse);
  EXPECT_TRUE(world.IsHeld(body));
}

TEST(HeldBody, RefusedForKinematicJointedAndEmptyBodies) {
  PhysicsWorld world;
  BodyDesc kinematic;
  kinematic.isKinematic = true;
  const BodyHandle k = world.CreateBody(kinematic);
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.body = k;
  world.CreateCollider(c);
  EXPECT_FALSE(world.Hold(k));

  const BodyHandle a = Box(world, {0, 0, 0});
  const BodyHandle b = Box(world, {0.5f, 0, 0});
  JointDesc joint;
  joint.body = a;
  joint.connectedBody = b;
  world.CreateJoint(joint);
  EXPECT_FALSE(world.Hold(a));
  EXPECT_FALSE(world.Hold(b));

  const BodyHandle empty = world.CreateBody(BodyDesc{});
  EXPECT_FALSE(world.Hold(empty));
  EXPECT_FALSE(world.Hold(BodyHandle{}));
}

TEST(HeldBody, ANewKinematicSettingReplacesTheHold) {
  PhysicsWorld world;
  const BodyHandle body = Box(world, {0, 1, 0});
  ASSERT_TRUE(world.Hold(body));
  world.SetKinematic(body, true);
  EXPECT_FALSE(world.IsHeld(body));
  world.SetKinematic(body, false);
  for (int i = 0; i < 10; ++i)
    world.Step(kDt);
  EXPECT_LT(PositionOf(world, body).y, 0.95f);  // dynamic again: it falls
}

// A thin piece flying at a thin static pane ends on the same side of it whether it sweeps
// against static geometry only or against everything: its one sweep still makes the contact
// ahead. Flying fast, it stops on the near side.
float FlightAtAPane(float speed, bool staticOnly, float paneZ) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  AddStaticBox(world, {0, 0, paneZ}, {2, 2, 0.01f});
  BodyDesc b = BodyAt({0, 0, paneZ - 0.3f});
  b.collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
  const BodyHandle plank = AddBoxBody(world, b, {0.3f, 0.1f, 0.02f});
  if (staticOnly) {
    EXPECT_TRUE(world.SetSweepStaticOnly(plank, true));
    EXPECT_FALSE(world.SetSweepStaticOnly(plank, true));  // no change
    EXPECT_TRUE(world.SweepsStaticOnly(plank));
  }
  world.SetVelocity(plank, {0, 0, speed});
  for (int i = 0; i < 100; ++i)
    world.Step(kDt);
  return PositionOf(world, plank).z;
}

class StaticOnlySweepAtAPane : public ::testing::TestWithParam<float> {};

TEST_P(StaticOnlySweepAtAPane, EndsOnTheSameSideAsWithEverySweep) {
  constexpr float kPaneZ = 1.0f;
  const float speed = GetParam();
  const bool nearSide = FlightAtAPane(speed, true, kPaneZ) < kPaneZ;
  EXPECT_EQ(nearSide, FlightAtAPane(speed, false, kPaneZ) < kPaneZ) << speed << " m/s";
  if (speed >= 4.0f) {
    EXPECT_TRUE(nearSide) << "passed through at " << speed << " m/s";
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, StaticOnlySweepAtAPane,
                         ::testing::Values(0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 8.0f, 40.0f, 200.0f));

}  // namespace
}  // namespace engine::physics
