// Segment casts among colliders gathered around a region give what a world ray cast gives.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/testing/allocation_counter.h"

namespace engine::physics {
namespace {

// Checks that a segment cast against a gathered set of colliders gives what a world ray cast
// gives: the same hit or miss, collider, distance, point and normal. Small helpers fill a new
// PhysicsWorld, which each test steps once before GatherNearby collects a region into a
// NearbyObjects and SegmentCast queries it. SortNearby reorders such a set in place, so its
// answers are compared with those of an unsorted set of the same region. The last tests reuse a
// grown set without allocating, and cast through a set whose region held NaN.
ColliderHandle StaticBox(PhysicsWorld& world, const Vec3& position, const Vec3& size, int layer) {
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.shape.size = size;
  c.position = position;
  c.layer = layer;
  return world.CreateCollider(c);
}

// The collider hangs on a body, so a gather has to take in bodies' colliders as well as static
// ones.
ColliderHandle Sphere(PhysicsWorld& world, const Vec3& position, float radius) {
  BodyDesc b;
  b.position = position;
  const BodyHandle body = world.CreateBody(b);
  ColliderDesc c;
  c.shape.kind = ShapeKind::Sphere;
  c.shape.radius = radius;
  c.body = body;
  return world.CreateCollider(c);
}

// A body whose box sits off its origin (Bullet holds it as a compound of one child).
ColliderHandle OffsetBox(PhysicsWorld& world, const Vec3& position, const Vec3& centre) {
  BodyDesc b;
  b.position = position;
  // Kinematic, so gravity does not move the box in the step before the gather.
  b.isKinematic = true;
  const BodyHandle body = world.CreateBody(b);
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.shape.size = {1, 1, 1};
  // Relative to the body: a body at (0, 1, 3) with centre (0, 1, 0) puts the box at (0, 2, 3).
  c.position = centre;
  c.body = body;
  return world.CreateCollider(c);
}

struct Segment {
  const char* what;
  Vec3 from, to;
  LayerMask mask;
};

TEST(NearbyCasts, AgreeWithWorldRayCasts) {
  PhysicsWorld world;
  StaticBox(world, {0, -0.5f, 0}, {20, 1, 20}, 0);  // floor, top at y = 0
  StaticBox(world, {3, 1, 0}, {1, 2, 1}, 4);        // a pillar on layer 4
  const ColliderHandle ball = Sphere(world, {-2, 1, 0}, 0.5f);
  StaticBox(world, {30, 1, 0}, {1, 1, 1}, 0);  // far outside the region
  OffsetBox(world, {0, 1, 3}, {0, 1, 0});      // a box centred at (0, 2, 3)
  world.Step(0.02f);

  // This set takes every layer and serves the entry count and the ball check at the end; the loop
  // gathers its own set for each mask.
  NearbyObjects nearby;
  world.GatherNearby({-5, -1, -5}, {5, 5, 5}, kAllLayers, false, nearby);
  ASSERT_TRUE(nearby.gathered);
  EXPECT_EQ(nearby.entries.size(), 4u);  // the far box is not gathered

  // The offset box spans y = 1.5 to 2.5, so a segment down to 2.2 strikes its top and one at 1.2
  // passes beneath. The region ends at x = 5 and the far box begins at 29.5, so the last case
  // needs an answer the gathered entries cannot give.
  const Segment cases[] = {
      {"falls onto the floor", {0, 0.5f, 0}, {0, -0.5f, 0}, kAllLayers},
      {"misses everything", {0, 2, 0}, {0.5f, 2.5f, 0}, kAllLayers},
      {"strikes the pillar's side", {1, 1, 0}, {2.8f, 1, 0}, kAllLayers},
      {"passes the pillar on another layer", {1, 1, 0}, {2.8f, 1, 0}, 1u},
      {"strikes the ball", {-4, 1, 0}, {-1, 1, 0}, kAllLayers},
      {"nearest of two: the ball before the floor", {-2, 2, 0}, {-2, -0.5f, 0}, kAllLayers},
      {"strikes the offset box from above", {0, 4, 3}, {0, 2.2f, 3}, kAllLayers},
      {"passes below the offset box", {-1, 1.2f, 3}, {1, 1.2f, 3}, kAllLayers},
      {"leaves the region and strikes the far box", {4, 1, 0}, {29.8f, 1, 0}, kAllLayers},
  };
  for (const Segment& s : cases) {
    SCOPED_TRACE(s.what);
    NearbyObjects masked;
    // SegmentCast takes no mask: the layers are chosen here, when the set is gathered.
    world.GatherNearby({-5, -1, -5}, {5, 5, 5}, s.mask, false, masked);
    const Vec3 d = s.to - s.from;
    RayHit expected, got;
    // The ray cast wants a unit direction and a length, so the segment is split into the two.
    const bool hitWorld =
        world.Raycast(s.from, d.Normalized(), d.Length(), s.mask, false, expected);
    const bool hitNearby = world.SegmentCast(masked, s.from, s.to, got);
    ASSERT_EQ(hitNearby, hitWorld);
    if (!hitWorld) continue;
    EXPECT_EQ(got.collider, expected.collider);
    EXPECT_NEAR(got.distance, expected.distance, 1e-4f);
    EXPECT_NEAR((got.point - expected.point).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(Vec3::Dot(got.normal, expected.normal), 1.0f, 1e-4f);
  }
  RayHit onBall;
  ASSERT_TRUE(world.SegmentCast(nearby, {-4, 1, 0}, {-1, 1, 0}, onBall));
  EXPECT_EQ(onBall.collider, ball);
}

TEST(NearbyCasts, PutInOrderTheyAnswerAsBefore) {
  // A room (floor, two walls across x, one along it) holding a scatter of small boxes and
  // balls, and short segments all over it like a particle system's step.
  PhysicsWorld world;
  StaticBox(world, {0, -0.5f, 0}, {12, 1, 12}, 0);
  StaticBox(world, {-6, 2, 0}, {0.2f, 4, 12}, 0);
  StaticBox(world, {6, 2, 0}, {0.2f, 4, 12}, 0);
  StaticBox(world, {0, 2, 6}, {12, 4, 0.2f}, 0);
  uint32_t state = 12345;
  // A fixed seed gives the same room and segments in every run. The top 24 bits fit a float
  // exactly, so the fraction lies in [0, 1).
  const auto random = [&state](float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 60; ++i) {
    // Braces evaluate their elements left to right, which fixes the order of the draws; call
    // arguments in parentheses would not.
    const Vec3 at{random(-5, 5), random(0.1f, 3), random(-5, 5)};
    if (i % 3 == 0)
      Sphere(world, at, random(0.05f, 0.3f));
    else
      StaticBox(world, at, {random(0.05f, 0.8f), random(0.05f, 0.8f), random(0.05f, 0.8f)}, 0);
  }
  world.Step(0.02f);

  NearbyObjects plain, ordered;
  world.GatherNearby({-7, -1, -7}, {7, 5, 7}, kAllLayers, false, plain);
  world.GatherNearby({-7, -1, -7}, {7, 5, 7}, kAllLayers, false, ordered);
  PhysicsWorld::SortNearby(ordered);
  ASSERT_TRUE(ordered.sorted);
  EXPECT_EQ(ordered.entries.size(), plain.entries.size());
  EXPECT_GE(ordered.wideCount, 2u) << "the floor and the wall along x";

  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    const Vec3 from{random(-5.8f, 5.8f), random(0, 4), random(-5.8f, 5.8f)};
    // At most 0.6 m along each axis, so no segment is longer than about 1.04 m.
    const Vec3 to = from + Vec3{random(-0.6f, 0.6f), random(-0.6f, 0.6f), random(-0.6f, 0.6f)};
    RayHit a, b;
    const bool hitPlain = world.SegmentCast(plain, from, to, a);
    const bool hitOrdered = world.SegmentCast(ordered, from, to, b);
    ASSERT_EQ(hitOrdered, hitPlain) << i;
    if (!hitPlain) continue;
    ++hits;
    EXPECT_NEAR(b.distance, a.distance, 1e-5f) << i;
    // The same collider, unless two were struck at the very same distance.
    if (!(b.collider == a.collider)) {
      EXPECT_NEAR(b.distance, a.distance, 1e-6f) << i;
    }
  }
  EXPECT_GT(hits, 100) << "the segments strike things often enough to tell";
}

TEST(NearbyCasts, GatheringAgainAllocatesNothingOnceGrown) {
  PhysicsWorld world;
  for (int i = 0; i < 20; ++i)
    StaticBox(world, {static_cast<float>(i), 0, 0}, {0.5f, 0.5f, 0.5f}, 0);
  world.Step(0.02f);
  NearbyObjects nearby;
  world.GatherNearby({-1, -1, -1}, {25, 1, 1}, kAllLayers, false, nearby);
  // Counting starts after the first gather has grown the set, and covers the second gather, the
  // sort and both casts.
  testing::AllocationCounter counter;
  world.GatherNearby({-1, -1, -1}, {25, 1, 1}, kAllLayers, false, nearby);
  RayHit hit;
  // The box at x = 3 has its top at y = 0.25, inside the segment's span from 2 to -0.2.
  EXPECT_TRUE(world.SegmentCast(nearby, {3, 2, 0}, {3, -0.2f, 0}, hit));
  PhysicsWorld::SortNearby(nearby);
  EXPECT_TRUE(world.SegmentCast(nearby, {3, 2, 0}, {3, -0.2f, 0}, hit));
  EXPECT_EQ(counter.Count(), 0u);
}

TEST(NearbyCasts, ABoxWithNaNGathersNothingAndCastsTheWorld) {
  PhysicsWorld world;
  StaticBox(world, {0, -0.5f, 0}, {20, 1, 20}, 0);
  world.Step(0.02f);
  NearbyObjects nearby;
  world.GatherNearby({NAN, 0, 0}, {1, 1, 1}, kAllLayers, false, nearby);
  EXPECT_FALSE(nearby.gathered);
  RayHit hit;
  // The set is empty, yet the floor is struck: a set not gathered must not be read as a region
  // with nothing in it.
  EXPECT_TRUE(world.SegmentCast(nearby, {0, 1, 0}, {0, -1, 0}, hit));
}

}  // namespace
}  // namespace engine::physics
