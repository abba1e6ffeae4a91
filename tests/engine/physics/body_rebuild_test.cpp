// What a body keeps when the world rebuilds it or changes its mass: its pose to the bit (a
// rebuilt body used to turn by a rounding, so two otherwise identical worlds parted), and,
// for a new mass, its place in the world and its contacts.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/box_world.h"

namespace engine::physics {
namespace {

constexpr float kDt = 0.02f;

BodyHandle AddBox(PhysicsWorld& world, const Vec3& position, const Quat& rotation) {
  BodyDesc b = BodyAt(position);
  b.rotation = rotation;
  b.useGravity = false;
  return AddBoxBody(world, b, {0.6f, 0.5f, 0.7f});
}

bool SameBits(const Quat& a, const Quat& b) {
  return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}
bool SameBits(const Vec3& a, const Vec3& b) {
  return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// Rotations of the kind a room is full of; a quaternion-and-back round trip moved a good
// share of them by a rounding. Two worlds, one rebuilding its bodies: every pose the same to
// the bit afterwards.
TEST(BodyRebuild, KeepsThePoseToTheBit) {
  struct Rebuild {
    const char* what;
    void (*apply)(PhysicsWorld&, BodyHandle);
  };
  const Rebuild rebuilds[] = {
      {"a layer change", [](PhysicsWorld& w, BodyHandle b) { w.SetBodyLayer(b, 3); }},
      {"kinematic and back",
       [](PhysicsWorld& w, BodyHandle b) {
         w.SetKinematic(b, true);
         w.SetKinematic(b, false);
       }},
      {"a collider added at its centre",
       [](PhysicsWorld& w, BodyHandle b) {
         ColliderDesc c;
         c.shape.kind = ShapeKind::Sphere;
         c.shape.radius = 0.1f;
         c.body = b;
         w.CreateCollider(c);
       }},
  };
  for (const Rebuild& r : rebuilds) {
    PhysicsWorld plain, rebuilt;
    std::vector<BodyHandle> bodies;
    for (int n = 0; n < 40; ++n) {
      const Quat q =
          Quat::Euler(static_cast<float>((n * 37) % 90), static_cast<float>((n * 53) % 90),
                      static_cast<float>((n * 17) % 90));
      const Vec3 p{static_cast<float>(n) * 2.0f, 1.3f, 0.7f};
      AddBox(plain, p, q);
      bodies.push_back(AddBox(rebuilt, p, q));
    }
    plain.Step(kDt);
    rebuilt.Step(kDt);
    for (const BodyHandle b : bodies)
      r.apply(rebuilt, b);
    plain.Step(kDt);
    rebuilt.Step(kDt);  // the rebuilds happen here
    for (const BodyHandle b : bodies) {
      Vec3 p0, p1;
      Quat q0, q1;
      plain.GetPose(b, p0, q0);
      rebuilt.GetPose(b, p1, q1);
      EXPECT_TRUE(SameBits(q0, q1)) << r.what << ", body " << b.index;
      EXPECT_TRUE(SameBits(p0, p1)) << r.what << ", body " << b.index;
    }
  }
}

// A body whose centre of mass moves in a rebuild (a collider added off centre) stays where
// it is; only its centre moves.
TEST(BodyRebuild, AnOffCentreColliderMovesTheCentreNotTheBody) {
  PhysicsWorld world;
  const BodyHandle b = AddBox(world, {1, 2, 3}, Quat::Euler(0, 90, 0));
  world.Step(kDt);
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.shape.size = {0.6f, 0.5f, 0.7f};
  c.position = {1, 0, 0};
  c.body = b;
  world.CreateCollider(c);
  world.Step(kDt);
  Vec3 p;
  Quat q;
  world.GetPose(b, p, q);
  EXPECT_LT((p - Vec3{1, 2, 3}).Length(), 1e-5f);
  EXPECT_LT((world.CenterOfMass(b) - Vec3{0.5f, 0, 0}).Length(), 1e-5f);
  // The object's +x is the world's -z after the turn.
  EXPECT_LT((world.WorldCenterOfMass(b) - Vec3{1, 2, 2.5f}).Length(), 1e-4f);
}

struct ResultingPairs {
  int enters = 0, stays = 0, exits = 0;
};

ResultingPairs PairsOf(const PhysicsWorld& world, BodyHandle body) {
  ResultingPairs r;
  for (const PairEvent& e : world.PairEvents()) {
    if (e.bodyA != body && e.bodyB != body) continue;
    r.enters += e.phase == PairPhase::Enter ? 1 : 0;
    r.stays += e.phase == PairPhase::Stay ? 1 : 0;
    r.exits += e.phase == PairPhase::Exit ? 1 : 0;
  }
  return r;
}

// A box on the floor given a new mass stays in touch: it neither leaves nor re-enters its
// contact (a sound and a dust puff for every mass change), and keeps falling at g.
TEST(BodyRebuild, ANewMassKeepsContactsAndGravity) {
  PhysicsWorld world;
  ColliderDesc floor;
  floor.shape.kind = ShapeKind::Box;
  floor.shape.size = {20, 1, 20};
  floor.position = {0, -0.5f, 0};
  world.CreateCollider(floor);
  BodyDesc d;
  d.position = {0, 0.3f, 0};
  const BodyHandle box = world.CreateBody(d);
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.shape.size = {0.6f, 0.6f, 0.6f};
  c.body = box;
  world.CreateCollider(c);
  for (int i = 0; i < 20; ++i)
    world.Step(kDt);
  ASSERT_FALSE(world.IsSleeping(box));
  for (const float mass : {5.0f, 0.5f, 3.0f}) {
    world.SetMass(box, mass);
    for (int i = 0; i < 3; ++i) {
      world.Step(kDt);
      const ResultingPairs r = PairsOf(world, box);
      EXPECT_EQ(r.enters, 0) << "mass " << mass;
      EXPECT_EQ(r.exits, 0) << "mass " << mass;
      EXPECT_EQ(r.stays, 1) << "mass " << mass;
    }
    EXPECT_FLOAT_EQ(world.Mass(box), mass);
  }
  // In flight, a heavier body still falls at g.
  BodyDesc flying;
  flying.position = {5, 50, 0};
  const BodyHandle ball = world.CreateBody(flying);
  ColliderDesc s;
  s.shape.kind = ShapeKind::Sphere;
  s.shape.radius = 0.2f;
  s.body = ball;
  world.CreateCollider(s);
  world.Step(kDt);
  world.SetMass(ball, 7.0f);
  const float before = world.Velocity(ball).y;
  for (int i = 0; i < 10; ++i)
    world.Step(kDt);
  EXPECT_NEAR(world.Velocity(ball).y - before, -9.81f * 10 * kDt, 1e-3f);
}

}  // namespace
}  // namespace engine::physics
