// How bodies come to rest: kinematic bodies that stand still do not keep what touches them
// awake, moving them still pushes, a resting kinematic body made dynamic falls, small
// pieces fall asleep sooner than large ones, and what friction holds stays put.

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/box_world.h"

namespace engine::physics {
namespace {

constexpr float kDt = 1.0f / 60.0f;

void AddFloor(PhysicsWorld& world) {
  AddStaticBox(world, {0, -0.5f, 0}, {40, 1, 40});
}

BodyHandle AddBox(PhysicsWorld& world, const Vec3& position, const Vec3& size,
                  bool kinematic = false) {
  BodyDesc b = BodyAt(position);
  b.isKinematic = kinematic;
  return AddBoxBody(world, b, size);
}

Vec3 Position(const PhysicsWorld& world, BodyHandle body) {
  Vec3 p;
  Quat q;
  world.GetPose(body, p, q);
  return p;
}

// Steps until `body` sleeps; the seconds it took, or -1 if it is awake after `limit`.
float SecondsUntilAsleep(PhysicsWorld& world, BodyHandle body, float limit) {
  for (int i = 0; static_cast<float>(i) * kDt < limit; ++i) {
    world.Step(kDt);
    if (world.IsSleeping(body)) return static_cast<float>(i + 1) * kDt;
  }
  return -1.0f;
}

void StepFor(PhysicsWorld& world, int steps) {
  for (int i = 0; i < steps; ++i)
    world.Step(kDt);
}

// A box leaning on a kinematic post (a standing dummy, a held pane) used to be woken by it
// on every step and never slept.
TEST(Settling, ABoxRestingAgainstAStillKinematicBodySleepsAndStaysStill) {
  PhysicsWorld world;
  AddFloor(world);
  AddBox(world, {0, 1, 0}, {0.4f, 2, 0.4f}, true);
  const BodyHandle box = AddBox(world, {0.45f, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
  ASSERT_GT(SecondsUntilAsleep(world, box, 5.0f), 0.0f) << "the box never slept by the post";
  const Vec3 rest = Position(world, box);
  StepFor(world, 300);
  EXPECT_TRUE(world.IsSleeping(box));
  EXPECT_LT((Position(world, box) - rest).Length(), 1e-4f);
}

TEST(Settling, AKinematicBodyMovedIntoASleepingBoxPushesIt) {
  PhysicsWorld world;
  AddFloor(world);
  const BodyHandle pusher = AddBox(world, {-1, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, true);
  const BodyHandle box = AddBox(world, {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
  ASSERT_GT(SecondsUntilAsleep(world, box, 5.0f), 0.0f);
  const float before = Position(world, box).x;
  for (int i = 1; i <= 60; ++i) {
    world.MoveKinematic(pusher, {-1 + 0.02f * static_cast<float>(i), 0.25f, 0}, Quat{});
    world.Step(kDt);
  }
  EXPECT_GT(Position(world, box).x, before + 0.3f);
}

// A standing dummy's limbs are kinematic and rest while it stands; when it falls they turn
// dynamic and must fall at once, not stay asleep in mid-air.
TEST(Settling, ARestingKinematicBodyMadeDynamicFalls) {
  PhysicsWorld world;
  AddFloor(world);
  const BodyHandle limb = AddBox(world, {0, 2, 0}, {0.2f, 0.2f, 0.2f}, true);
  StepFor(world, 30);
  world.SetKinematic(limb, false);
  StepFor(world, 30);
  EXPECT_LT(Position(world, limb).y, 1.0f);
}

TEST(Settling, SmallPiecesSleepSoonerThanLargeOnes) {
  struct Case {
    const char* what;
    float edge;
    float atMost;  // seconds after landing
    float atLeast;
  };
  const Case cases[] = {
      {"a shard-sized chip", 0.05f, 1.2f, 0.0f},
      {"a crate", 1.0f, 4.0f, 2.0f},
  };
  for (const Case& c : cases) {
    PhysicsWorld world;
    AddFloor(world);
    const BodyHandle body = AddBox(world, {0, c.edge * 0.5f, 0}, {c.edge, c.edge, c.edge});
    const float asleep = SecondsUntilAsleep(world, body, 6.0f);
    EXPECT_GT(asleep, 0.0f) << c.what;
    EXPECT_LE(asleep, c.atMost) << c.what;
    EXPECT_GE(asleep, c.atLeast) << c.what;
  }
}

// Friction holds a piece on a slope less steep than its friction angle (0.6 for the body and
// 0.5 for the static slope make 0.3: about 16.7°), and holds it in place: with contacts found
// afresh each step a tall piece crept down a few millimetres a second, which is how leaning
// pieces of a settled pile toppled one after another and kept the whole pile awake.
TEST(Settling, WhatFrictionHoldsDoesNotCreep) {
  struct Case {
    const char* what;
    float slopeDegrees;
    Vec3 size;
  };
  const Case cases[] = {
      {"a post on a gentle slope", 12.0f, {0.3f, 1.0f, 0.3f}},
      {"a post on a steeper slope", 14.0f, {0.3f, 1.0f, 0.3f}},
      {"a crate", 14.0f, {0.6f, 0.6f, 0.6f}},
      {"a plank", 14.0f, {1.2f, 0.1f, 0.4f}},
  };
  for (const Case& c : cases) {
    PhysicsWorld world;
    const Quat tilt = Quat::Euler(0, 0, c.slopeDegrees);
    ColliderDesc slope;
    slope.shape.kind = ShapeKind::Box;
    slope.shape.size = {10, 1, 10};
    slope.rotation = tilt;
    world.CreateCollider(slope);
    BodyDesc b;
    b.rotation = tilt;
    b.position = tilt * Vec3{0, 0.5f + c.size.y * 0.5f, 0};
    const BodyHandle box = world.CreateBody(b);
    ColliderDesc collider;
    collider.shape.kind = ShapeKind::Box;
    collider.shape.size = c.size;
    collider.body = box;
    world.CreateCollider(collider);
    StepFor(world, 30);  // settled onto the slope
    const Vec3 start = Position(world, box);
    for (int i = 0; i < 240; ++i) {
      world.WakeUp(box);  // awake all along, as in a pile that something else keeps awake
      world.Step(kDt);
    }
    EXPECT_LT((Position(world, box) - start).Length(), 2e-4f) << c.what;
    EXPECT_GT(SecondsUntilAsleep(world, box, 4.0f), 0.0f) << c.what;
  }
}

}  // namespace
}  // namespace engine::physics
