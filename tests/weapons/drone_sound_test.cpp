// The drone's motor hum (a loop through the sound system that rises with the throttle and
// stops when the drone is put away or explodes) and the swipe pad that steers it, with the
// trace it shows while a finger is down.

#include <gtest/gtest.h>

#include "tests/weapons/arsenal_fixture.h"
#include "ui/joystick.h"
#include "ui/swipe_control.h"
#include "weapons/drone.h"
#include "weapons/propellor.h"
#include "world/gravity_controller.h"

namespace Brakkon::test {
namespace {

class DroneSoundTest : public ArsenalFixture {
 protected:
  // The stick, the exploded flag and the gravity are statics that outlive a test's world, so they
  // are put back here; a stick left pushed down would steer the next test's drone from its first
  // frame.
  ~DroneSoundTest() override {
    Joystick::_movementDir = {};
    Drone::exploded = false;
    GravityController::StaticGravity = -9.81f;
  }
  // Fires the template at a bare point and returns the live instance, not the template. The result
  // is null when the template fails to load or the instance is not a Drone, so callers assert on
  // it before use.
  Drone* Place(engine::Vec3 at) {
    auto* drone = Template<Drone>("Weapons/Drone");
    if (!drone) return nullptr;
    controller->SelectWeapon(drone);
    controller->FireWeapon(PointHit(at));
    return dynamic_cast<Drone*>(controller->InstantiatedWeapon());
  }
};

TEST_F(DroneSoundTest, TheHumRisesWithTheThrottleAndFallsSilentWhenTheDroneIsPutAway) {
  Drone* drone = Place({3, 3, -3});
  ASSERT_NE(drone, nullptr);
  EXPECT_TRUE(drone->MotorHumming()) << "the motor starts with the flight";
  world.Simulate(1);
  EXPECT_NEAR(drone->MotorPitch(), 1, 0.02f) << "hovering: the pitch stays at 1";
  EXPECT_NEAR(drone->MotorVolume(), 1, 0.02f);
  Joystick::_movementDir = {0, 1, 0};
  world.Simulate(2);
  // 1.15 is three quarters of the way from the hovering pitch of 1 to the 1.2 it approaches; the
  // 0.85 below mirrors it on the way to 0.8.
  EXPECT_GT(drone->MotorPitch(), 1.15f) << "climbing: up towards 1.2";
  Joystick::_movementDir = {0, -1, 0};
  world.Simulate(2);
  EXPECT_LT(drone->MotorPitch(), 0.85f) << "dropping: down towards 0.8";
  EXPECT_LT(drone->MotorVolume(), 0.1f) << "and the motors idle";
  drone->OnExitWeapon();
  // No frame runs in between, so OnExitWeapon itself has to silence the motor.
  EXPECT_FALSE(drone->MotorHumming());
}

TEST_F(DroneSoundTest, TheHumStopsWhenTheDroneExplodes) {
  Drone* drone = Place({3, 3, -3});
  ASSERT_NE(drone, nullptr);
  ASSERT_EQ(drone->propellors.size(), 4u);
  drone->propellors[0]->Destroy();
  EXPECT_TRUE(drone->MotorHumming()) << "one rotor lost: it still flies";
  drone->propellors[1]->Destroy();
  // Read straight after Destroy without a step: losing the second rotor sets off the explosion
  // inside that call.
  ASSERT_EQ(Events("drone_exploded").size(), 1u);
  EXPECT_FALSE(drone->MotorHumming());
}

TEST_F(DroneSoundTest, TheSwipePadSteersTheDroneAndShowsTheSwipeWhileAFingerIsDown) {
  Drone* drone = Place({3, 3, -3});
  ASSERT_NE(drone, nullptr);
  engine::SceneObject* padObject = world.Spawn("Swipe Pad");
  padObject->GetTransform().SetPosition({100, 200, 0});
  auto* pad = padObject->AddComponent<SwipeControl>();
  pad->_movementRange = 300;
  pad->pad = padObject->AddComponent<engine::Image>();
  for (int i = 0; i < SwipeControl::kTraceDots; ++i)
    pad->trace[static_cast<size_t>(i)] =
        world.Spawn("Dot" + std::to_string(i), padObject)->AddComponent<engine::Image>();
  pad->startMark = world.Spawn("Start", padObject)->AddComponent<engine::Image>();
  world.Step();
  EXPECT_FALSE(pad->startMark->GetSceneObject().IsActiveSelf()) << "nothing shows at rest";

  engine::PointerEvent finger;
  finger.position = {100, 200};
  pad->OnPointerDown(finger);
  // Taking 30 whole pixels across, the drag is (30, 300), about 301.5 long. Scaled back to the
  // range of 300 it becomes (29.85, 298.5), which gives speeds of about 0.1 and 0.995.
  finger.position = {130.7f, 500};  // 300 px up and a little right: held to the range
  pad->OnDrag(finger);
  EXPECT_NEAR(pad->_newSpeed, 0.995f, 0.01f);
  EXPECT_NEAR(pad->_newSpeedX, 0.1f, 0.01f) << "30 whole pixels of 300";
  EXPECT_TRUE(pad->startMark->GetSceneObject().IsActiveSelf());
  engine::Image* fingerDot = pad->trace.back().Get();
  EXPECT_TRUE(fingerDot->GetSceneObject().IsActiveSelf());
  // The dot's position is in world space, so the pad's own y of 200 is added to the 298.5.
  EXPECT_NEAR(fingerDot->GetTransform().GetPosition().y, 200 + 298.5f, 0.5f)
      << "the trace ends where the swipe is held, at the range";
  EXPECT_EQ(pad->pad->color.a, pad->pressedColour.a) << "the pad lights up";
  world.Simulate(0.5);
  EXPECT_NEAR(drone->verticalVelocity, pad->_newSpeed, 0.02f);

  pad->OnPointerUp(finger);
  EXPECT_FALSE(fingerDot->GetSceneObject().IsActiveSelf());
  EXPECT_EQ(pad->pad->color.a, pad->idleColour.a);
  world.Simulate(1);
  // An exact comparison: easing alone would only come close to zero, so the final snap is needed
  // to pass.
  EXPECT_EQ(drone->verticalVelocity, 0) << "eased back and snapped to rest";
  EXPECT_EQ(drone->horizontalVelocity, 0);

  // Hold steers without any pointer event; a zero direction counts as letting go.
  pad->Hold(-1, 0);
  EXPECT_TRUE(pad->Pressed());
  EXPECT_FLOAT_EQ(pad->_newSpeedX, -1);
  pad->Hold(0, 0);
  EXPECT_FALSE(pad->Pressed());
  drone->OnExitWeapon();
}

}  // namespace
}  // namespace Brakkon::test
