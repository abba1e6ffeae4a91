// The gravity controller: single writer, the space window's lock, reset and scene change.
#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/test_world.h"
#include "world/gravity_controller.h"
#include "world/room_controller.h"

namespace {

using Brakkon::GravityController;

// Drives a gravity controller through its setter, its two flags and the room-reset event, and
// reads the outcome from the engine's gravity vector and from StaticGravity. Both are
// process-wide, so the tests that check numbers set a known vector before the controller is
// created, which takes its starting value from there. Each test ends by destroying the controller
// and stepping the world once, as its going puts the starting gravity back.
TEST(GravityControllerTest, ScalesOnlyTheVerticalGravityAndPublishesIt) {
  engine::testing::TestWorld world;
  engine::Physics::SetGravity({1, -10, 0});
  auto* gravity = world.Spawn("Gravity")->AddComponent<GravityController>();
  struct Case {
    float modifier, expected;
  };
  // The modifier multiplies the starting -10, not the current value: 0 comes first, and -1 after
  // it still gives 10.
  for (Case c : {Case{0, 0}, Case{-1, 10}, Case{0.5f, -5}, Case{1, -10}}) {
    gravity->SetYGravityModfier(c.modifier);
    EXPECT_FLOAT_EQ(engine::Physics::GetGravity().y, c.expected);
    EXPECT_FLOAT_EQ(engine::Physics::GetGravity().x, 1);
    EXPECT_FLOAT_EQ(GravityController::StaticGravity, c.expected);
  }
  EXPECT_FALSE(gravity->defaultGravity) << "even 1 counts as a change until a reset";
  world->Destroy(gravity->GetSceneObject());
  world.Step();
  engine::Physics::SetGravity({0, -9.81f, 0});
}

TEST(GravityControllerTest, TheLockIgnoresRequestsUntilAReset) {
  engine::testing::TestWorld world;
  engine::Physics::SetGravity({0, -9.81f, 0});
  auto* gravity = world.Spawn("Gravity")->AddComponent<GravityController>();
  gravity->SetYGravityModfier(0);
  gravity->overwriteGravity = true;
  // Set by hand, since the request for 0 has cleared it; the ignored request below must leave it
  // true.
  gravity->defaultGravity = true;
  gravity->SetYGravityModfier(-1);
  EXPECT_FLOAT_EQ(engine::Physics::GetGravity().y, 0);
  EXPECT_FLOAT_EQ(GravityController::StaticGravity, 0);
  EXPECT_TRUE(gravity->defaultGravity);
  // The handler runs inside Raise, with no step between: the lock opens and y is -9.81 again, so
  // the next request for -1 is obeyed and gives 9.81.
  Brakkon::RoomController::onResetRoomE.Raise();
  EXPECT_FLOAT_EQ(engine::Physics::GetGravity().y, -9.81f);
  EXPECT_FALSE(gravity->overwriteGravity);
  EXPECT_TRUE(gravity->defaultGravity);
  gravity->SetYGravityModfier(-1);
  EXPECT_FLOAT_EQ(engine::Physics::GetGravity().y, 9.81f);
  world->Destroy(gravity->GetSceneObject());
  world.Step();
}

TEST(GravityControllerTest, GoingAwayWithItsSceneRestoresTheStartingGravity) {
  engine::testing::TestWorld world;
  engine::Physics::SetGravity({0, -9.81f, 0});
  auto* gravity = world.Spawn("Gravity")->AddComponent<GravityController>();
  gravity->SetYGravityModfier(-1);
  world->Destroy(gravity->GetSceneObject());
  world.Step();
  EXPECT_FLOAT_EQ(engine::Physics::GetGravity().y, -9.81f);
  EXPECT_FLOAT_EQ(GravityController::StaticGravity, -9.81f);
}

TEST(GravityControllerTest, WakesBodiesMadeAfterItWasCreated) {
  engine::testing::TestWorld world;
  engine::RegisterPhysicsComponents();
  auto* gravity = world.Spawn("Gravity")->AddComponent<GravityController>();
  engine::SceneObject* box = world.Spawn("Box");
  box->AddComponent<engine::BoxCollider>();
  auto* body = box->AddComponent<engine::RigidBody>();
  world.Step();
  body->Sleep();
  ASSERT_TRUE(body->IsSleeping());
  // No step follows this change, so the setter itself has to wake the body; one left asleep would
  // hang where it is under the new gravity.
  gravity->SetYGravityModfier(0);
  EXPECT_FALSE(body->IsSleeping());
  world->Destroy(gravity->GetSceneObject());
  world.Step();
}

}  // namespace
