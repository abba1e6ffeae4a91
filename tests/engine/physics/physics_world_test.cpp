// The Bullet-facing world on its own: callbacks, queries, joints, forces, determinism.

#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/testing/allocation_counter.h"

namespace engine::physics {
namespace {

// Drives the physics world directly, without an engine or scene objects: tests describe bodies and
// colliders, step by a fixed 0.02 s, then compare poses, velocities, events and query hits with
// values worked out by hand. Handles tie the calls together, so a body is created before the
// colliders that name it. Pair events and joint breaks cover the last step alone, so tests that
// count them read them after each step. The fixture gives a test its own world with a floor; the
// report and determinism tests build their worlds themselves.
constexpr float kDt = 0.02f;

// A small world with a floor (static box, top at y = 0) and helpers to add things.
class WorldFixture : public ::testing::Test {
 protected:
  void SetUp() override { floor = AddStaticBox({0, -0.5f, 0}, {40, 1, 40}); }

  // The descriptor's body is left empty, which makes the collider static and its position a world
  // position.
  ColliderHandle AddStaticBox(const Vec3& position, const Vec3& size, int layer = 0,
                              bool trigger = false) {
    ColliderDesc c;
    c.shape.kind = ShapeKind::Box;
    c.shape.size = size;
    c.position = position;
    c.layer = layer;
    c.isTrigger = trigger;
    return world.CreateCollider(c);
  }

  // The body comes first because the collider descriptor needs its handle. The layer is set on
  // both. The collider handle is handed out only on request, for tests that look for its events.
  BodyHandle AddBox(const Vec3& position, const Vec3& size = {1, 1, 1}, float mass = 1.0f,
                    int layer = 0, ColliderHandle* collider = nullptr) {
    BodyDesc b;
    b.mass = mass;
    b.position = position;
    b.layer = layer;
    const BodyHandle body = world.CreateBody(b);
    ColliderDesc c;
    c.shape.kind = ShapeKind::Box;
    c.shape.size = size;
    c.body = body;
    c.layer = layer;
    const ColliderHandle h = world.CreateCollider(c);
    if (collider) *collider = h;
    return body;
  }

  BodyHandle AddSphere(const Vec3& position, float radius, ColliderHandle* collider = nullptr) {
    BodyDesc b;
    b.position = position;
    const BodyHandle body = world.CreateBody(b);
    ColliderDesc c;
    c.shape.kind = ShapeKind::Sphere;
    c.shape.radius = radius;
    c.body = body;
    const ColliderHandle h = world.CreateCollider(c);
    if (collider) *collider = h;
    return body;
  }

  Vec3 Position(BodyHandle body) const {
    Vec3 p;
    Quat q;
    world.GetPose(body, p, q);
    return p;
  }

  void Run(int steps) {
    for (int i = 0; i < steps; ++i)
      world.Step(kDt);
  }

  /// Events of the last step involving collider c.
  std::vector<PairEvent> EventsOf(ColliderHandle c) const {
    // A pair may name its colliders in either order, so both sides are compared. The result is a
    // copy and stays usable after the next step.
    std::vector<PairEvent> out;
    for (const PairEvent& e : world.PairEvents()) {
      if (e.a == c || e.b == c) out.push_back(e);
    }
    return out;
  }

  PhysicsWorld world;
  ColliderHandle floor;
};

// ---- Collisions --------------------------------------------------------------------

TEST_F(WorldFixture, FallingBoxReportsOneBeginWithImpactSpeedAndFloorNormal) {
  ColliderHandle box;
  const BodyHandle body = AddBox({0, 5, 0}, {1, 1, 1}, 1.0f, 0, &box);
  int enters = 0, stays = 0;
  Vec3 relative, normalForBox, point;
  // The fall takes about 0.96 s, or 48 steps, which leaves some 100 steps of contact for the Stay
  // count.
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    for (const PairEvent& e : EventsOf(box)) {
      if (e.phase == PairPhase::Enter) {
        ++enters;
        relative = e.relativeVelocity;
        // A pair's contacts are a run within one shared list, so firstContact may be read only
        // when the count is above zero.
        ASSERT_GT(e.contactCount, 0u);
        const ContactData& c = world.Contacts()[e.firstContact];
        // Seen from the box: the normal out of the floor, towards the box.
        normalForBox = e.a == box ? c.normal : -c.normal;
        // This picks the point on the floor's side of the pair, hence the expected height of 0.
        point = e.a == box ? c.pointOnB : c.pointOnA;
      } else if (e.phase == PairPhase::Stay) {
        ++stays;
      }
    }
  }
  // A bounce or a contact lost for one step would show up here as a second Enter.
  EXPECT_EQ(enters, 1);
  EXPECT_GT(stays, 50);
  // Dropped from 4.5 m above contact: about sqrt(2 g h) = 9.4 m/s, measured before the
  // solve stopped it.
  EXPECT_GT(relative.Length(), 8.5f);
  EXPECT_LT(relative.Length(), 10.5f);
  EXPECT_NEAR(normalForBox.y, 1.0f, 1e-3f);
  EXPECT_NEAR(point.y, 0.0f, 0.05f);
  EXPECT_NEAR(Position(body).y, 0.5f, 0.05f);
}

TEST_F(WorldFixture, ExitIsReportedOnceWhenBodiesSeparate) {
  ColliderHandle box;
  const BodyHandle body = AddBox({0, 0.5f, 0}, {1, 1, 1}, 1.0f, 0, &box);
  Run(5);
  // 20 m/s lifts the box about 0.4 m in one step. Gravity takes off only 2 m/s during the ten
  // steps counted, so it cannot land again and cause a second Exit.
  world.SetVelocity(body, {0, 20, 0});
  int exits = 0;
  for (int i = 0; i < 10; ++i) {
    world.Step(kDt);
    for (const PairEvent& e : EventsOf(box))
      exits += e.phase == PairPhase::Exit;
  }
  EXPECT_EQ(exits, 1);
}

// Lasting contacts report Stay only for a side that follows them; the start (with its
// points) and the end come either way.
TEST(PairReports, StayComesOnlyWhenASideFollowsTheContact) {
  struct Case {
    bool boxStay, floorStay, floorReports;
    // The expected result, equal to boxStay || (floorStay && floorReports) in all five rows: a
    // side's wish for stays counts only while that side takes reports.
    bool stays;
  };
  const Case cases[] = {
      {true, true, true, true},    {false, true, true, true}, {true, false, false, true},
      {false, true, false, false},  // the floor follows stays but asked for no reports
      {false, false, true, false},
  };
  for (const Case& c : cases) {
    // A new world for each case, so no contact or report flag carries over from the case before.
    PhysicsWorld world;
    ColliderDesc f;
    f.shape.kind = ShapeKind::Box;
    f.shape.size = {20, 1, 20};
    f.position = {0, -0.5f, 0};
    const ColliderHandle floor = world.CreateCollider(f);
    BodyDesc b;
    // The box starts 0.1 m above the floor. It lands after about 7 steps, so the Enter falls
    // inside the counted loop, and more than 20 steps of contact remain before the launch at step
    // 30.
    b.position = {0, 0.6f, 0};
    const BodyHandle body = world.CreateBody(b);
    ColliderDesc bc;
    bc.shape.kind = ShapeKind::Box;
    bc.shape.size = {1, 1, 1};
    bc.body = body;
    const ColliderHandle box = world.CreateCollider(bc);
    world.SetReportStay(box, c.boxStay);
    world.SetReportStay(floor, c.floorStay);
    world.SetReportContacts(floor, c.floorReports);
    int enters = 0, stays = 0, exits = 0;
    for (int i = 0; i < 40; ++i) {
      if (i == 30) world.SetVelocity(body, {0, 20, 0});
      world.Step(kDt);
      for (const PairEvent& e : world.PairEvents()) {
        if (e.phase == PairPhase::Enter) {
          ++enters;
          EXPECT_GT(e.contactCount, 0u);
        }
        stays += e.phase == PairPhase::Stay;
        exits += e.phase == PairPhase::Exit;
      }
    }
    // Names the row in a failure message, since all rows share the same checks.
    const std::string what = std::string("box ") + (c.boxStay ? "stay" : "-") + ", floor " +
                             (c.floorStay ? "stay" : "-") + (c.floorReports ? " reports" : "");
    EXPECT_EQ(enters, 1) << what;
    EXPECT_EQ(exits, 1) << what;
    if (c.stays) {
      EXPECT_GT(stays, 20) << what;
    } else {
      EXPECT_EQ(stays, 0) << what;
    }
  }
}

TEST_F(WorldFixture, CompoundChildCollidersAreReportedSeparately) {
  // One body, two boxes side by side; only the lower one touches the floor.
  BodyDesc b;
  b.position = {0, 3, 0};
  const BodyHandle body = world.CreateBody(b);
  ColliderDesc c;
  c.body = body;
  c.shape.size = {1, 1, 1};
  c.position = {0, 0, 0};
  const ColliderHandle lower = world.CreateCollider(c);
  // The descriptor is reused with only the position changed. For a collider on a body that
  // position is relative to the body, so this box sits directly on top of the first.
  c.position = {0, 1.0f, 0};
  const ColliderHandle upper = world.CreateCollider(c);
  // Keeps the two-metre tower upright, so the upper box cannot tip over and touch the floor.
  world.SetConstraints(body, kFreezeRotation);
  Run(120);
  // Only step 120 is looked at here, long after the landing, so the lasting contact must still be
  // reported.
  EXPECT_FALSE(EventsOf(lower).empty());
  EXPECT_TRUE(EventsOf(upper).empty());
  // Centre of mass between the two boxes.
  EXPECT_NEAR(world.CenterOfMass(body).y, 0.5f, 1e-4f);
  // The pose is that of the body's origin, at the centre of the lower box, not of the centre of
  // mass half a metre above it.
  EXPECT_NEAR(Position(body).y, 0.5f, 0.05f);

  RayHit hit;
  // One metre above the origin the ray runs through the middle of the upper box. The hit must name
  // that collider as well as the body both boxes share.
  ASSERT_TRUE(world.Raycast({5, Position(body).y + 1.0f, 0}, {-1, 0, 0}, kInfinity, kAllLayers,
                            false, hit));
  EXPECT_EQ(hit.collider, upper);
  EXPECT_EQ(hit.body, body);
}

// ---- Triggers ----------------------------------------------------------------------

TEST_F(WorldFixture, TriggerReportsEnterStayExitOnce) {
  const ColliderHandle zone = AddStaticBox({0, 5, 0}, {4, 1, 4}, 0, true);
  ColliderHandle ball;
  const BodyHandle body = AddSphere({0, 8, 0}, 0.25f, &ball);
  world.SetUseGravity(body, false);
  world.SetVelocity(body, {0, -5, 0});
  int enter = 0, stay = 0, exit = 0;
  // The ball touches the zone from a centre height of 5.75 down to 4.25, roughly steps 23 to 38.
  // After 60 steps it is at y = 2, still clear of the floor, so nothing else can alter its speed.
  for (int i = 0; i < 60; ++i) {
    world.Step(kDt);
    for (const PairEvent& e : EventsOf(zone)) {
      ASSERT_TRUE(e.trigger);
      EXPECT_TRUE((e.a == ball) || (e.b == ball));
      enter += e.phase == PairPhase::Enter;
      stay += e.phase == PairPhase::Stay;
      exit += e.phase == PairPhase::Exit;
    }
  }
  EXPECT_EQ(enter, 1);
  EXPECT_EQ(exit, 1);
  // 1.5 m of overlap at 5 m/s: about 15 steps.
  EXPECT_GE(stay, 10);
  EXPECT_LE(stay, 18);
  // A trigger never pushes.
  EXPECT_NEAR(world.Velocity(body).y, -5.0f, 1e-3f);
}

// A room's boundary zone: limbs knocked about inside it stay inside it.
// (Kept contact points of a pair would drift out of range while the body tumbles, and for a
// step the pair would have none: a leave and an entry again, and the room's boundary stops a
// body that leaves it.)
TEST_F(WorldFixture, BodiesKnockedAboutInsideALargeTriggerNeverLeaveIt) {
  // The zone spans y from -0.5 to 4.5, so its lower face lies beneath the floor's surface and
  // bodies resting on the floor are well inside.
  const ColliderHandle zone = AddStaticBox({0, 2, 0}, {11, 5, 11}, 0, true);
  std::vector<BodyHandle> bodies;
  for (int i = 0; i < 6; ++i) {
    BodyDesc b;
    b.position = {-2.0f + static_cast<float>(i) * 0.8f, 1.0f, 0.5f * static_cast<float>(i)};
    const BodyHandle body = world.CreateBody(b);
    ColliderDesc c;
    c.body = body;
    c.shape.kind = ShapeKind::Capsule;  // a limb
    c.shape.radius = 0.1f;
    c.shape.height = 0.5f;
    world.CreateCollider(c);
    bodies.push_back(body);
  }
  int enters = 0, exits = 0;
  for (int i = 0; i < 300; ++i) {
    // Six kicks, at steps 5, 55 and so on to 255. The spin makes the capsules tumble, which keeps
    // changing the part of them that a contact point would sit on.
    if (i % 50 == 5) {
      for (size_t k = 0; k < bodies.size(); ++k) {
        world.SetVelocity(bodies[k], {k % 2 ? 1.0f : -1.0f, 0.5f, 0.3f});
        world.SetAngularVelocity(bodies[k], {3, 1, 2});
      }
    }
    world.Step(kDt);
    for (const PairEvent& e : EventsOf(zone)) {
      enters += e.phase == PairPhase::Enter;
      exits += e.phase == PairPhase::Exit;
    }
  }
  // Bodies created inside the zone still get their one Enter.
  EXPECT_EQ(enters, static_cast<int>(bodies.size()));
  EXPECT_EQ(exits, 0);
}

TEST_F(WorldFixture, TriggerOnABodyFollowsItAndIgnoresItsOwnBody) {
  BodyDesc b;
  b.position = {0, 3, 0};
  b.useGravity = false;
  b.isKinematic = true;
  const BodyHandle carrier = world.CreateBody(b);
  ColliderDesc c;
  c.body = carrier;
  c.shape.size = {0.5f, 0.5f, 0.5f};
  // A solid box in the middle of the sensor added next: the two overlap all the time, and being on
  // one body they must not report each other.
  world.CreateCollider(c);
  c.shape.kind = ShapeKind::Sphere;
  c.shape.radius = 1.0f;
  c.isTrigger = true;
  const ColliderHandle sensor = world.CreateCollider(c);
  const ColliderHandle target = AddStaticBox({10, 3, 0}, {1, 1, 1});
  Run(2);
  EXPECT_TRUE(EventsOf(sensor).empty());  // not its own body, not the far box
  // This sets a target that the next step carries out, so the events are read only after Run.
  world.MoveKinematic(carrier, {10, 3, 0}, Quat::Identity());
  Run(2);
  bool sawTarget = false;
  for (const PairEvent& e : EventsOf(sensor))
    sawTarget |= (e.a == target || e.b == target);
  EXPECT_TRUE(sawTarget);
}

// ---- Queries -----------------------------------------------------------------------

TEST_F(WorldFixture, RaycastHonoursLayerMaskTriggersAndUnlimitedLength) {
  // The boxes are created out of distance order (10, 5, 500, 3), so the sorted list checked at the
  // end cannot come from creation order.
  const ColliderHandle near = AddStaticBox({0, 1, 10}, {1, 1, 1}, 8);
  const ColliderHandle trigger = AddStaticBox({0, 1, 5}, {1, 1, 1}, 0, true);
  const ColliderHandle far = AddStaticBox({0, 1, 500}, {1, 1, 1}, 9);
  const ColliderHandle ignored = AddStaticBox({0, 1, 3}, {1, 1, 1}, kIgnoreRaycastLayer);
  RayHit hit;

  struct Case {
    LayerMask mask;
    bool triggers;
    ColliderHandle expected;
    float distance;
  };
  // A hit lies half a metre before the box's centre, so the box at z = 10 gives 9.5. The first row
  // must pass over two closer boxes, one for its layer and one for being a trigger; the last mask
  // admits layer 9 alone.
  const Case cases[] = {
      {kDefaultRaycastLayers, false, near, 9.5f},
      {kDefaultRaycastLayers, true, trigger, 4.5f},
      {kAllLayers, false, ignored, 2.5f},
      {1u << 9, false, far, 499.5f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, kInfinity, c.mask, c.triggers, hit));
    EXPECT_EQ(hit.collider, c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-2f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  }
  // The closest face is 2.5 m away, just beyond this ray's length.
  EXPECT_FALSE(world.Raycast({0, 1, 0}, {0, 0, 1}, 2.0f, kAllLayers, false, hit));
  // A zero direction gives no line to follow and must count as a miss.
  EXPECT_FALSE(world.Raycast({0, 1, 0}, {0, 0, 0}, kInfinity, kAllLayers, false, hit));

  std::vector<RayHit> hits;
  world.RaycastAll({0, 1, 0}, {0, 0, 1}, kInfinity, kAllLayers, true, hits);
  // The ray runs 1 m above the floor, so the floor is not among the hits.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].collider, ignored);
  EXPECT_EQ(hits[1].collider, trigger);
  EXPECT_EQ(hits[2].collider, near);
  EXPECT_EQ(hits[3].collider, far);
}

TEST_F(WorldFixture, OverlapSphereFillsCallersBufferWithoutAllocating) {
  std::vector<BodyHandle> bodies;
  for (int i = 0; i < 6; ++i)
    bodies.push_back(AddBox({i * 2.0f, 0.5f, 0}, {1, 1, 1}, 1, i % 2 ? 16 : 0));
  AddStaticBox({0, 3, 0}, {1, 1, 1}, 0, true);  // a trigger within reach
  Run(2);
  std::array<ColliderHandle, 16> buffer{};
  const LayerMask mask = ~1u;  // all but layer 0: the floor and the even boxes drop out

  engine::testing::AllocationCounter counter;
  // Boxes on layer 16 stand at x = 2, 6 and 10, with near faces at 1.5, 5.5 and 9.5. Only the
  // first is within 4.8.
  const size_t n = world.OverlapSphere({0, 0.5f, 0}, 4.8f, mask, false, buffer);
  // Read before any check runs, so that nothing the test framework allocates is counted.
  const size_t allocations = counter.Count();
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(n, 1u);  // the box at x = 2 (layer 16); x = 6 is out of reach
  // The floor has no body, so a non-empty body shows that a real box was written into the buffer.
  for (size_t i = 0; i < n; ++i)
    EXPECT_FALSE(world.BodyOf(buffer[i]).Empty());

  // The boxes at x = 0, 2 and 4 plus the floor. The next call adds the trigger, whose underside is
  // 2 m above the centre.
  EXPECT_EQ(world.OverlapSphere({0, 0.5f, 0}, 4.8f, kAllLayers, false, buffer), 4u);  // + floor
  EXPECT_EQ(world.OverlapSphere({0, 0.5f, 0}, 4.8f, kAllLayers, true, buffer), 5u);
  // A full buffer stops at its size.
  std::array<ColliderHandle, 2> small{};
  // All eight colliders are in reach. The return value is the number written, not the number
  // found, so it can bound a loop over the buffer.
  EXPECT_EQ(world.OverlapSphere({0, 0.5f, 0}, 100.0f, kAllLayers, true, small), 2u);
}

// ---- Forces ------------------------------------------------------------------------

struct ForceCase {
  ForceMode mode;
  float expectedDv;  // for 10 units on a 2 kg body over one 0.02 s step
};

class ForceModes : public WorldFixture, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityAsDocumented) {
  const BodyHandle body = AddBox({0, 10, 0}, {1, 1, 1}, 2.0f);
  world.SetUseGravity(body, false);
  world.SetAngularDrag(body, 0.0f);
  world.AddForce(body, {10, 0, 0}, GetParam().mode);
  world.Step(kDt);
  EXPECT_NEAR(world.Velocity(body).x, GetParam().expectedDv, 1e-4f);
  world.Step(kDt);  // forces do not linger
  EXPECT_NEAR(world.Velocity(body).x, GetParam().expectedDv, 1e-4f);
}

// Force gives 10 / 2 * 0.02 = 0.1 and Acceleration leaves out the mass: 10 * 0.02 = 0.2. Impulse
// leaves out the time: 10 / 2 = 5. VelocityChange leaves out both.
INSTANTIATE_TEST_SUITE_P(All, ForceModes,
                         ::testing::Values(ForceCase{ForceMode::Force, 0.1f},
                                           ForceCase{ForceMode::Acceleration, 0.2f},
                                           ForceCase{ForceMode::Impulse, 5.0f},
                                           ForceCase{ForceMode::VelocityChange, 10.0f}));

TEST_F(WorldFixture, DragScalesVelocityByOneOverOnePlusDragDt) {
  const BodyHandle slow = AddBox({0, 10, 0});
  const BodyHandle stopped = AddBox({5, 10, 0});
  for (BodyHandle b : {slow, stopped}) {
    world.SetUseGravity(b, false);
    world.SetVelocity(b, {10, 0, 0});
  }
  world.SetDrag(slow, 1.0f);
  world.SetDrag(stopped, 10000.0f);
  world.Step(kDt);
  // 10 / 1.02 is about 9.804. The tolerance is tight enough to tell this from 10 * (1 - 0.02) =
  // 9.8.
  EXPECT_NEAR(world.Velocity(slow).x, 10.0f / (1.0f + 1.0f * kDt), 1e-3f);
  EXPECT_NEAR(world.Velocity(stopped).x, 0.0f, 1e-3f);
}

struct ExplosionCase {
  float distance;  // from the centre, radius 4
  // One minus distance / 4, held at zero from the radius outwards. Distance runs to the body's
  // centre, not its surface: at 4.0 the box reaches half a metre into the radius and still gets
  // nothing.
  float expectedScale;
};

class ExplosionFalloff : public WorldFixture,
                         public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(ExplosionFalloff, IsLinearAndZeroOutsideTheRadius) {
  const BodyHandle body = AddBox({GetParam().distance, 10, 0}, {1, 1, 1}, 2.0f);
  world.SetUseGravity(body, false);
  world.AddExplosionForce(body, 100.0f, {0, 10, 0}, 4.0f, 0.0f, ForceMode::Force);
  world.Step(kDt);
  // Force mode: dv = F * scale / m * dt, pointing away from the centre.
  const Vec3 v = world.Velocity(body);
  // At distance 2, for example: 100 * 0.5 / 2 * 0.02 = 0.5 m/s.
  EXPECT_NEAR(v.x, 100.0f * GetParam().expectedScale / 2.0f * kDt, 1e-4f);
  EXPECT_NEAR(v.y, 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(All, ExplosionFalloff,
                         ::testing::Values(ExplosionCase{0.5f, 0.875f}, ExplosionCase{2.0f, 0.5f},
                                           ExplosionCase{3.0f, 0.25f}, ExplosionCase{4.0f, 0.0f},
                                           ExplosionCase{6.0f, 0.0f}));

TEST_F(WorldFixture, ExplosionUpwardsModifierLiftsTheDirection) {
  const BodyHandle body = AddBox({2, 10, 0}, {1, 1, 1}, 1.0f);
  world.SetUseGravity(body, false);
  world.AddExplosionForce(body, 100.0f, {0, 10, 0}, 4.0f, 2.0f, ForceMode::Impulse);
  // An impulse changes the velocity at once, so it can be read without a step, before gravity or
  // drag could play a part.
  const Vec3 v = world.Velocity(body);
  EXPECT_GT(v.y, 0.0f);
  EXPECT_NEAR(v.x, v.y, 1e-3f);  // from (0, 8, 0) towards (2, 10, 0): 45 degrees
  // The lowered centre sets only the direction. Strength still comes from the true distance of 2
  // out of 4: 100 * 0.5 on 1 kg is 50 m/s, where the lowered centre, 2.83 m away, would give about
  // 29.
  EXPECT_NEAR(v.Length(), 50.0f, 1e-3f);
}

TEST_F(WorldFixture, TorqueModesSpinTheBody) {
  const BodyHandle body = AddBox({0, 10, 0}, {1, 1, 1}, 6.0f);
  world.SetUseGravity(body, false);
  world.SetAngularDrag(body, 0.0f);
  // Raised far above the speeds used here, so that the limit on spin cannot clip the results.
  world.SetMaxAngularVelocity(body, 1000.0f);
  world.AddTorque(body, {0, 3, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(world.AngularVelocity(body).y, 3.0f, 1e-4f);
  // Unit cube of 6 kg: I = m/6 = 1, so an impulse of 1 adds 1 rad/s.
  world.AddTorque(body, {0, 1, 0}, ForceMode::Impulse);
  EXPECT_NEAR(world.AngularVelocity(body).y, 4.0f, 1e-3f);
}

TEST_F(WorldFixture, SleepingBodiesIgnoreAGravityChangeUntilWoken) {
  const BodyHandle body = AddBox({0, 0.5f, 0});
  Run(200);
  // The rest of the test means nothing unless the box is asleep by now, hence an assertion that
  // stops it.
  ASSERT_TRUE(world.IsSleeping(body));
  world.SetGravity({0, 9.81f, 0});
  Run(10);
  EXPECT_TRUE(world.IsSleeping(body));
  EXPECT_NEAR(Position(body).y, 0.5f, 0.05f);
  world.WakeUp(body);
  Run(10);
  // Ten steps of upward gravity lift the box about 0.2 m, to roughly 0.7.
  EXPECT_GT(Position(body).y, 0.6f);
}

TEST_F(WorldFixture, KinematicBodyPushesDynamicBodies) {
  BodyDesc k;
  k.isKinematic = true;
  k.position = {-3, 0.5f, 0};
  const BodyHandle pusher = world.CreateBody(k);
  ColliderDesc c;
  c.body = pusher;
  c.shape.size = {1, 1, 1};
  world.CreateCollider(c);
  const BodyHandle box = AddBox({0, 0.5f, 0});
  Run(5);
  for (int i = 1; i <= 100; ++i) {
    // A new target before each step: 0.05 m in 0.02 s moves the pusher at 2.5 m/s. It reaches the
    // box at about step 40, when its centre is at x = -1.
    world.MoveKinematic(pusher, {-3.0f + i * 0.05f, 0.5f, 0}, Quat::Identity());
    world.Step(kDt);
  }
  // The pusher arrives exactly at its last target; the box's weight does not hold it back.
  EXPECT_NEAR(Position(pusher).x, 2.0f, 1e-4f);
  // The pusher's front face ends at 2.5, so a box pushed ahead of it has its centre near 3. The
  // limit leaves room for some overlap.
  EXPECT_GT(Position(box).x, 2.4f);
}

TEST_F(WorldFixture, LayerMatrixLetsABodyFallThroughTheFloor) {
  // The fixture made the floor on layer 0. Moving it shows that a collider's layer can change
  // after creation.
  world.SetColliderLayer(floor, 9);
  const BodyHandle box = AddBox({0, 2, 0}, {1, 1, 1}, 1.0f, 8);
  world.IgnoreLayerCollision(8, 9, true);
  // Asked with the layers swapped: the setting holds for the pair, whichever comes first.
  EXPECT_TRUE(world.GetIgnoreLayerCollision(9, 8));
  Run(50);
  // One second of free fall from y = 2 ends near -3, well below a box resting on the floor.
  EXPECT_LT(Position(box).y, -1.0f);
  world.IgnoreLayerCollision(8, 9, false);
  EXPECT_FALSE(world.GetIgnoreLayerCollision(8, 9));
}

class FastProjectile : public WorldFixture,
                       public ::testing::WithParamInterface<CollisionDetectionMode> {};

TEST_P(FastProjectile, ContinuousModesStopAtAThinWall) {
  const ColliderHandle wall = AddStaticBox({0, 5, 10}, {4, 4, 0.1f});
  ColliderHandle ball;
  const BodyHandle body = AddSphere({0, 5, 0}, 0.05f, &ball);
  world.SetUseGravity(body, false);
  world.SetCollisionDetectionMode(body, GetParam());
  world.SetVelocity(body, {0, 0, 300});  // 6 m per step, the wall is 0.1 m thick
  // Gathered over all the steps, since a touch may last for only one of them.
  bool hit = false;
  for (int i = 0; i < 10; ++i) {
    world.Step(kDt);
    for (const PairEvent& e : EventsOf(ball))
      hit |= (e.a == wall || e.b == wall);
  }
  // Discrete steps put the ball at z = 6 and then 12, on either side of the wall, so no step finds
  // the two touching.
  if (GetParam() == CollisionDetectionMode::Discrete) {
    EXPECT_FALSE(hit);
    EXPECT_GT(Position(body).z, 20.0f);  // tunnelled through
  } else {
    EXPECT_LT(Position(body).z, 10.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(All, FastProjectile,
                         ::testing::Values(CollisionDetectionMode::Discrete,
                                           CollisionDetectionMode::Continuous,
                                           CollisionDetectionMode::ContinuousDynamic));

// ---- Meshes ------------------------------------------------------------------------

std::shared_ptr<MeshData> Quad(float y, float half) {
  auto m = std::make_shared<MeshData>();
  m->vertices = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
  // Two triangles sharing the diagonal from corner 0 to corner 2. Both are wound so that the cross
  // product of their edges points up, towards the falling box.
  m->indices = {0, 2, 1, 0, 3, 2};
  return m;
}

TEST_F(WorldFixture, StaticTriangleMeshCanBeReplacedAtRunTime) {
  ColliderDesc c;
  c.shape.kind = ShapeKind::TriangleMesh;
  c.shape.mesh = Quad(3.0f, 5.0f);
  const ColliderHandle mesh = world.CreateCollider(c);
  const BodyHandle box = AddBox({0, 5, 0});
  Run(100);
  EXPECT_NEAR(Position(box).y, 3.5f, 0.06f);
  ShapeDesc lower = c.shape;
  // A new mesh takes the place of the old one instead of editing data the collider shares. The
  // handle stays the same through both changes.
  lower.mesh = Quad(2.0f, 5.0f);
  world.SetShape(mesh, lower);
  // The box may have fallen asleep on the old surface, and a sleeping body would not notice that
  // its support has moved.
  world.WakeUp(box);
  Run(100);
  EXPECT_NEAR(Position(box).y, 2.5f, 0.06f);
  // An emptied mesh (everything removed) lets it drop to the floor.
  ShapeDesc empty = c.shape;
  // A mesh without vertices or triangles, not a null pointer: the collider stays valid and touches
  // nothing.
  empty.mesh = std::make_shared<MeshData>();
  world.SetShape(mesh, empty);
  world.WakeUp(box);
  Run(100);
  EXPECT_NEAR(Position(box).y, 0.5f, 0.06f);
}

TEST_F(WorldFixture, ConvexMeshShardRestsOnItsHull) {
  auto tetra = std::make_shared<MeshData>();
  tetra->vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0, 0.8f, 0}};
  tetra->indices = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
  BodyDesc b;
  b.position = {0, 2, 0};
  const BodyHandle body = world.CreateBody(b);
  ColliderDesc c;
  c.body = body;
  c.shape.kind = ShapeKind::ConvexMesh;
  c.shape.mesh = tetra;
  world.CreateCollider(c);
  Run(150);
  // The body's origin lies in the base plane and the tip is 0.8 above it. The bounds are loose
  // enough for the shard to settle on any of its faces, yet catch one that hangs in the air or
  // sinks through the floor.
  EXPECT_LT(Position(body).y, 0.9f);
  EXPECT_GT(Position(body).y, -0.1f);
}

// ---- Joints ------------------------------------------------------------------------

struct BreakCase {
  JointKind kind;
  float breakForce, breakTorque;
  Vec3 anchor;  // relative to the body
  bool breaks;
};

class JointBreaking : public WorldFixture, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(JointBreaking, ComparesForceAndTorqueWithTheLimits) {
  // A 10 kg box held in the air by a joint to the world: ~98 N at the anchor, and with the
  // anchor 1 m to the side also ~98 N·m.
  const BreakCase& p = GetParam();
  const BodyHandle box = AddBox({0, 5, 0}, {1, 1, 1}, 10.0f);
  JointDesc j;
  j.kind = p.kind;
  j.body = box;
  j.anchor = p.anchor;
  // With no connected body this anchor is in world space. Adding the box's own position makes both
  // anchors coincide, so the joint starts without strain.
  j.connectedAnchor = Vec3{0, 5, 0} + p.anchor;
  j.breakForce = p.breakForce;
  j.breakTorque = p.breakTorque;
  // For the Spring kind a load of 98 N stretches this stiffness by about 1 cm, well inside the
  // 0.15 m allowed for a joint that holds.
  j.spring = 10000.0f;
  j.damper = 100.0f;
  const JointHandle joint = world.CreateJoint(j);
  ASSERT_FALSE(joint.Empty());
  int breaks = 0;
  float reported = 0.0f;
  for (int i = 0; i < 50; ++i) {
    world.Step(kDt);
    for (const JointBreakEvent& e : world.JointBreaks()) {
      EXPECT_EQ(e.joint, joint);
      reported = e.force;
      ++breaks;
    }
  }
  // A break is announced in one step only, while IsBroken keeps answering for the same handle
  // afterwards.
  EXPECT_EQ(breaks, p.breaks ? 1 : 0);
  EXPECT_EQ(world.IsBroken(joint), p.breaks);
  if (p.breaks) {
    EXPECT_GE(reported, 0.0f);
    EXPECT_LT(Position(box).y, 4.0f);  // fell once free
  } else {
    EXPECT_NEAR(Position(box).y, 5.0f, 0.15f);
  }
}

// The limits lie on both sides of the 98 N or 98 N·m load: 50 breaks, 150 holds, infinity holds
// and zero gives way under any load. The two rows with the anchor 1 m aside leave the force
// unlimited, so only the torque can decide.
INSTANTIATE_TEST_SUITE_P(
    All, JointBreaking,
    ::testing::Values(BreakCase{JointKind::Fixed, kInfinity, kInfinity, {0, 0, 0}, false},
                      BreakCase{JointKind::Fixed, 150.0f, kInfinity, {0, 0, 0}, false},
                      BreakCase{JointKind::Fixed, 50.0f, kInfinity, {0, 0, 0}, true},
                      BreakCase{JointKind::Fixed, kInfinity, 50.0f, {1, 0, 0}, true},
                      BreakCase{JointKind::Fixed, kInfinity, 150.0f, {1, 0, 0}, false},
                      BreakCase{JointKind::Fixed, 0.0f, kInfinity, {0, 0, 0}, true},
                      BreakCase{JointKind::Character, 50.0f, kInfinity, {0, 0.5f, 0}, true},
                      BreakCase{JointKind::Character, 200.0f, kInfinity, {0, 0.5f, 0}, false},
                      BreakCase{JointKind::Spring, 50.0f, kInfinity, {0, 0, 0}, true},
                      BreakCase{JointKind::Spring, 500.0f, kInfinity, {0, 0, 0}, false}));

TEST_F(WorldFixture, FixedJointBetweenBodiesCarriesTheLoad) {
  const BodyHandle top = AddBox({0, 5, 0}, {1, 1, 1}, 1.0f);
  const BodyHandle bottom = AddBox({0, 3.9f, 0}, {1, 1, 1}, 1.0f);
  JointDesc hold;
  hold.body = top;
  hold.connectedAnchor = {0, 5, 0};
  world.CreateJoint(hold);
  JointDesc link;
  link.body = bottom;
  link.connectedBody = top;
  link.anchor = {0, 0.55f, 0};
  // The anchor is in the top box's space here. The two offsets of 0.55 add up to 1.1, the distance
  // between the centres, so the joint starts unstrained with a gap of 0.1 m between the boxes.
  link.connectedAnchor = {0, -0.55f, 0};
  world.CreateJoint(link);
  Run(100);
  // The bottom box hangs only from the top one, so the upper joint must carry both.
  EXPECT_NEAR(Position(bottom).y, 3.9f, 0.1f);
  // Destroying the top body releases the bottom one without a break report.
  world.DestroyBody(top);
  Run(100);
  EXPECT_TRUE(world.JointBreaks().empty());
  EXPECT_NEAR(Position(bottom).y, 0.5f, 0.06f);
}

// ---- Lifetime and determinism ------------------------------------------------------

TEST_F(WorldFixture, DestroyedHandlesReadAsInvalid) {
  ColliderHandle c;
  const BodyHandle body = AddBox({0, 2, 0}, {1, 1, 1}, 1.0f, 0, &c);
  // The collider goes first, which leaves the body valid without any shape.
  world.DestroyCollider(c);
  EXPECT_FALSE(world.IsValid(c));
  world.DestroyBody(body);
  EXPECT_FALSE(world.IsValid(body));
  ColliderHandle reused;
  const BodyHandle other = AddBox({0, 2, 0}, {1, 1, 1}, 1.0f, 0, &reused);
  EXPECT_EQ(other.index, body.index);  // slot reused, handle still distinct
  // Equality takes in more than the index, so an old handle cannot pass for the new body in its
  // slot.
  EXPECT_FALSE(other == body);
  EXPECT_FALSE(world.IsValid(body));
  world.AddForce(body, {1, 0, 0});  // stale handles are ignored
  // Stepping afterwards shows that the destroyed objects and the stale call left the world in a
  // working state.
  Run(3);
}

// Folds the raw bytes of each pose into one number. Position and rotation count down to the last
// bit, and so does the order of the bodies, so both runs must list them alike.
uint64_t HashPoses(const PhysicsWorld& w, const std::vector<BodyHandle>& bodies) {
  uint64_t h = 1469598103934665603ull;
  for (BodyHandle b : bodies) {
    Vec3 p;
    Quat q;
    w.GetPose(b, p, q);
    const float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    unsigned char bytes[sizeof(values)];
    // The bytes are copied out, which avoids reading floats through another type. An array of
    // floats has no padding that could add stray values.
    std::memcpy(bytes, values, sizeof(values));
    for (unsigned char c : bytes)
      h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

// Builds its own world and uses no random input or clock, so two calls differ only in what the
// simulation itself might do differently.
uint64_t RunPile() {
  PhysicsWorld w;
  ColliderDesc floorDesc;
  floorDesc.shape.size = {20, 1, 20};
  floorDesc.position = {0, -0.5f, 0};
  w.CreateCollider(floorDesc);
  std::vector<BodyHandle> bodies;
  for (int i = 0; i < 40; ++i) {
    BodyDesc b;
    // A leaning column from y = 1 to 24.4. The offsets repeat every 4 and every 3 bodies, so the
    // pile topples and makes many contacts whose order could affect the result.
    b.position = {(i % 4) * 0.3f, 1.0f + i * 0.6f, (i % 3) * 0.2f};
    b.rotation = Quat::Euler(i * 7.0f, i * 13.0f, 0);
    const BodyHandle body = w.CreateBody(b);
    ColliderDesc c;
    c.body = body;
    // Size and radius are both filled in below; the kind decides which one is used.
    c.shape.kind = i % 2 ? ShapeKind::Box : ShapeKind::Sphere;
    c.shape.size = {0.5f, 0.5f, 0.5f};
    c.shape.radius = 0.3f;
    w.CreateCollider(c);
    bodies.push_back(body);
  }
  for (int s = 0; s < 200; ++s) {
    // A push in the middle of the run brings outside forces into the comparison, not only falling
    // and contact.
    if (s == 50) w.AddExplosionForce(bodies[3], 500.0f, {0, 0, 0}, 10.0f);
    w.Step(kDt);
  }
  return HashPoses(w, bodies);
}

TEST(PhysicsWorldDeterminism, SameSceneTwiceGivesBitIdenticalPoses) {
  // Both runs share one process, where memory addresses may differ between them. A result that
  // hung on the order of pointers could show up here.
  EXPECT_EQ(RunPile(), RunPile());
}

}  // namespace
}  // namespace engine::physics
