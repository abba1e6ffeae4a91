// A pooled object with a body (a bullet, a flash) is switched off and on again many times a
// second: coming back it must collide as before, and a body with one collider at its centre
// carries that collider's shape itself, with no compound built and dropped on the way.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace engine {
namespace {

class SwitchedOffBody : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject* floor = engine.CreateObject("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
  }
  SceneObject* MakeBall(const Vec3& position) {
    SceneObject* o = engine.CreateObject("Ball");
    o->GetTransform().SetPosition(position);
    // In the order of the bullet's template: the body, then its collider.
    o->AddComponent<RigidBody>();
    o->AddComponent<SphereCollider>()->radius = 0.05f;
    return o;
  }
  // Switched off and on again at `position`, as a pool hands a copy out.
  static void Recycle(SceneObject& o, const Vec3& position) {
    o.SetActive(false);
    o.GetTransform().SetPosition(position);
    o.SetActive(true);
    Physics::SyncTransforms();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      engine.Frame(0.02);
  }

  Engine engine;
};

TEST_F(SwitchedOffBody, LandsOnTheFloorAgainEachTimeItComesBack) {
  SceneObject* ball = MakeBall({0, 1, 0});
  for (int round = 0; round < 3; ++round) {
    Recycle(*ball, {static_cast<float>(round), 1, 0});
    Frames(100);
    EXPECT_NEAR(ball->GetTransform().GetPosition().y, 0.05f, 0.02f) << "round " << round;
    EXPECT_NEAR(ball->GetTransform().GetPosition().x, static_cast<float>(round), 0.05f);
  }
}

TEST_F(SwitchedOffBody, OneCentredColliderBuildsNoCompound) {
  SceneObject* ball = MakeBall({0, 1, 0});
  // Two colliders, one of them on a child away from the centre: a compound.
  SceneObject* dumbbell = MakeBall({3, 1, 0});
  SceneObject* weight = engine.CreateObject("Weight", dumbbell);
  weight->GetTransform().SetLocalPosition({0.4f, 0, 0});
  weight->AddComponent<SphereCollider>()->radius = 0.1f;
  Frames(2);
  // Warm: the broadphase and the pair cache have grown to what the scene needs.
  Recycle(*ball, {0, 1, 0});
  Recycle(*dumbbell, {3, 1, 0});
  Frames(2);

  physics::CountBulletAllocations();
  const size_t before = physics::BulletAllocationCount();
  Recycle(*ball, {0, 1, 0});
  Frames(1);
  // Bullet's: the body, its shape and its broadphase entry (two) as it comes back, and the
  // collider's brief static stand-in (three) as the body leaves before its collider. A
  // compound built and dropped again would add four.
  EXPECT_LE(physics::BulletAllocationCount() - before, 7u);
  Recycle(*dumbbell, {3, 1, 0});
  Frames(100);
  EXPECT_NEAR(ball->GetTransform().GetPosition().y, 0.05f, 0.02f);
  // Resting on both spheres: the compound still collides with both.
  EXPECT_NEAR(weight->GetTransform().GetPosition().y, 0.1f, 0.03f);
  EXPECT_NEAR(dumbbell->GetTransform().GetPosition().y, 0.05f, 0.06f);
}

}  // namespace
}  // namespace engine
