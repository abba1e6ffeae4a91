/*
 * Checks 2D physics in a small world: bodies falling and coming to rest, impulses, trigger
 * messages, and ray and circle queries. The fixture places boxes without a body as still ground
 * and circles with one as balls; a test then steps the world where motion or contacts matter and
 * reads back positions, counters or hits. Several queries run straight after a collider was added
 * or moved, with no step between, so they also require the query to see that change by itself.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/physics2d.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/physics2d/rigidbody2d.h"
#include "engine/testing/test_world.h"

namespace engine {
namespace {

struct TriggerCounter final : Component, Contact2DListener {
  BRAKKON_COMPONENT(TriggerCounter)
 public:
  int triggers = 0, collisions = 0;
  // The other side's collider from the latest trigger enter; a collision leaves it as it was.
  Ref<Collider2D> last;
  void OnTriggerEnter2D(Collider2D& other) override {
    ++triggers;
    last = &other;
  }
  void OnCollisionEnter2D(Collider2D&) override { ++collisions; }
};

class Physics2DTest : public ::testing::Test {
 protected:
  // A step is 0.02 s, so Step(50) is one second.
  testing::TestWorld world{1.0 / 50.0};

  // `at` is the box's centre: at y -0.5 with height 1 its top lies at y 0.
  SceneObject* Ground(Vec2 at, Vec2 size, int layer = 0) {
    SceneObject* o = world.Spawn("Ground");
    o->SetLayer(layer);
    o->GetTransform().SetPosition({at.x, at.y, 0});
    o->AddComponent<BoxCollider2D>()->size = size;
    return o;
  }
  Rigidbody2D* Ball(Vec2 at, float radius = 0.5f) {
    SceneObject* o = world.Spawn("Ball");
    o->GetTransform().SetPosition({at.x, at.y, 0});
    auto* body = o->AddComponent<Rigidbody2D>();
    o->AddComponent<CircleCollider2D>()->radius = radius;
    return body;
  }
};

TEST_F(Physics2DTest, BodyFallsUnderScaledGravityAndRestsOnGround) {
  Ground({0, -0.5f}, {20, 1});
  Rigidbody2D* ball = Ball({0, 5});
  Rigidbody2D* floaty = Ball({3, 5});
  floaty->gravityScale = 0;
  // 0.2 s: the falling ball need only have started down, while the one with scale 0 must not have
  // moved.
  world.Step(10);
  EXPECT_LT(ball->GetTransform().GetPosition().y, 5.0f);
  EXPECT_NEAR(floaty->GetTransform().GetPosition().y, 5.0f, 1e-4f);
  world.Step(200);
  // The ground's top is at y 0, so the centre rests one radius above it.
  EXPECT_NEAR(ball->GetTransform().GetPosition().y, 0.5f, 0.05f);
}

TEST_F(Physics2DTest, ImpulseChangesVelocityByImpulseOverMass) {
  Rigidbody2D* ball = Ball({0, 0});
  ball->gravityScale = 0;
  world.Step(1);
  const float mass = ball->GetMass();
  ASSERT_GT(mass, 0.0f);
  // An impulse of 2 * mass gives a speed of 2 whatever the mass is. No step follows, so the
  // velocity must change at once.
  ball->AddImpulse({0, 2 * mass});
  EXPECT_NEAR(ball->GetVelocity().y, 2.0f, 1e-4f);
}

TEST_F(Physics2DTest, TriggerReportsEnterOnceToBothSides) {
  SceneObject* zone = Ground({0, 0}, {2, 2});
  zone->GetComponent<BoxCollider2D>()->isTrigger = true;
  auto* zoneCounter = zone->AddComponent<TriggerCounter>();
  // Starts clear of the zone: its lowest point is y 3.5 and the zone's top is y 1, so the enter
  // comes from the fall.
  Rigidbody2D* ball = Ball({0, 4});
  auto* ballCounter = ball->GetSceneObject().AddComponent<TriggerCounter>();
  world.Step(150);  // falls through the trigger and on
  // The ball overlaps the zone for many steps, yet enter may be reported just once.
  EXPECT_EQ(zoneCounter->triggers, 1);
  EXPECT_EQ(ballCounter->triggers, 1);
  EXPECT_EQ(zoneCounter->last.Get(), ball->GetSceneObject().GetComponent<Collider2D>());
  EXPECT_EQ(zoneCounter->collisions, 0);
}

TEST_F(Physics2DTest, RaycastFindsNearestSolidOnMaskAndSkipsTriggers) {
  Ground({0, -1}, {10, 1}, 8);
  Ground({0, -3}, {10, 1}, 9);
  // Its top is at y 0.1, above the solid box on the same layer, so a ray that did not skip
  // triggers would stop here at distance 1.9.
  SceneObject* sensor = Ground({0, 0}, {10, 0.2f}, 8);
  sensor->GetComponent<BoxCollider2D>()->isTrigger = true;
  RaycastHit2D hit = Physics2D::Raycast({0, 2}, {0, -1}, 10, 1u << 8);
  ASSERT_TRUE(hit);
  // The box's top is -1 + 0.5 = -0.5, which is 2.5 below the ray's start at y 2.
  EXPECT_NEAR(hit.point.y, -0.5f, 1e-4f);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  hit = Physics2D::Raycast({0, 2}, {0, -1}, 10, 1u << 9);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.point.y, -2.5f, 1e-4f);
  // A length of 2 ends at y 0, half a unit above the box.
  EXPECT_FALSE(Physics2D::Raycast({0, 2}, {0, -1}, 2, 1u << 8));  // too short
  EXPECT_FALSE(Physics2D::Raycast({0, 2}, {0, -1}, 0, 1u << 8));
}

TEST_F(Physics2DTest, OverlapCircleFillsAtMostTheBuffer) {
  for (int i = 0; i < 6; ++i)
    Ball({static_cast<float>(i) * 0.1f, 0}, 0.3f)->gravityScale = 0;
  Ball({5, 0})->gravityScale = 0;  // out of reach
  std::array<Collider2D*, 4> small{};
  // Six balls are in reach, so the result is the number written to the buffer, not the number
  // found.
  EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 1, small), 4);
  std::array<Collider2D*, 10> big{};
  EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 1, big), 6);
  EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 1, big, 1u << 3), 0);
}

TEST_F(Physics2DTest, DestroyedAndDisabledCollidersLeaveTheWorld) {
  Rigidbody2D* ball = Ball({0, 0});
  ball->gravityScale = 0;
  world.Step(1);
  auto& system = Physics2DSystem::Of(world.GetEngine());
  EXPECT_EQ(system.ColliderCount(), 1u);
  ball->SetEnabled(false);  // the collider stays, now as a static one
  world.Step(1);
  EXPECT_EQ(system.ColliderCount(), 1u);
  EXPECT_EQ(ball->GetSceneObject().GetComponent<Collider2D>()->GetAttachedRigidbody(), nullptr);
  world->Destroy(ball->GetSceneObject());
  world.Step(1);
  EXPECT_EQ(system.ColliderCount(), 0u);
  EXPECT_EQ(system.BodyCount(), 0u);
  std::array<Collider2D*, 2> out{};
  EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 1, out), 0);
}

TEST_F(Physics2DTest, MovedStaticColliderIsFoundAtItsNewPlace) {
  SceneObject* wall = Ground({0, 0}, {1, 1});
  world.Step(1);
  wall->GetTransform().SetPosition({10, 0, 0});
  std::array<Collider2D*, 2> out{};
  // The wall moved after the last step, so the query itself must pick up the new position.
  EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 0.2f, out), 0);
  EXPECT_EQ(Physics2D::OverlapCircle({10, 0}, 0.2f, out), 1);
}

}  // namespace
}  // namespace engine
