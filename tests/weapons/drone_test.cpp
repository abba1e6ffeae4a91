// The drone with real physics: it hovers at rest under any gravity (none and upside down
// included) and climbs when the stick is pushed up; rotors lose health only while turning,
// and losing two blows the drone up; the harpoon's rope is a chain of joints from the drone
// to what it hit, heavy enough to count and strong enough to lift a box.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/character_joint.h"
#include "engine/physics/collision.h"
#include "engine/physics/fixed_joint.h"
#include "tests/weapons/arsenal_fixture.h"
#include "ui/joystick.h"
#include "weapons/drone.h"
#include "weapons/drone_flight.h"
#include "weapons/drone_harpoon.h"
#include "weapons/propellor.h"
#include "world/gravity_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// Flies the shipped drone under gravities chosen by the test. Gravity, stick and exploded flag are
// static state shared with other tests, so the destructor restores all three.
class DroneTest : public ArsenalFixture {
 protected:
  ~DroneTest() override {
    SetGravity(-9.81f);
    Joystick::_movementDir = {};
    Drone::exploded = false;
  }
  // Gravity is kept in two places, the game's static and the physics engine. Both are set
  // together, because a lift worked out from one would not balance a weight pulled by the other.
  // Negative values pull down.
  static void SetGravity(float g) {
    GravityController::StaticGravity = g;
    engine::Physics::SetGravity({0, g, 0});
  }
  // Selects and fires the shipped drone at a point with no collider, then returns the live
  // instance or null. Placement may shift the drone towards the camera, so a test that needs an
  // exact position sets it again afterwards.
  Drone* Place(Vec3 at) {
    auto* drone = Template<Drone>("Weapons/Drone");
    if (!drone) return nullptr;
    controller->SelectWeapon(drone);
    controller->FireWeapon(PointHit(at));
    return dynamic_cast<Drone*>(controller->InstantiatedWeapon());
  }
  float Height(const Drone& d) const { return d.GetTransform().GetPosition().y; }
};

TEST(DroneFlight, RotorsCarryAQuarterOfTheWeightAtThrottleOneWhateverTheGravity) {
  // For -9.81 and 1.5 kg each rotor gives about 3.68 N, and four give 14.7 N, the whole weight.
  // For +9.81 the lift is negative, since it must then hold the drone down.
  for (float g : {-9.81f, -4.0f, -19.62f, 9.81f})
    EXPECT_NEAR(4 * drone_flight::RotorLift(1, g, 1.5f), -g * 1.5f, 1e-4f) << g;
  // Weightless: the push follows the throttle's offset from hover.
  EXPECT_FLOAT_EQ(drone_flight::RotorLift(1, 0, 1), 0);
  // A lift in proportion to the weight would be only about -0.025 here, so gravity as small as
  // 0.05 already follows the weightless rule: -2.5 for one unit of throttle above hover.
  EXPECT_FLOAT_EQ(drone_flight::RotorLift(2, 0.05f, 1), -2.5f);
  EXPECT_FLOAT_EQ(drone_flight::ThrottleInput(1, -9.81f), 1);
  EXPECT_FLOAT_EQ(drone_flight::ThrottleInput(1, 9.81f), -1) << "the stick climbs upside down";
  // The sign is turned because the weightless push is negative above hover; the two negatives
  // together make stick up a climb.
  EXPECT_FLOAT_EQ(drone_flight::ThrottleInput(1, 0), -1);
  // The first result is held up to the minimum. With a second argument a hundred times larger the
  // damage passes that minimum and reaches 0.4.
  EXPECT_FLOAT_EQ(drone_flight::HitDamage(0.02f, 0.1f), 0.05f) << "at least 0.05 a hit";
  EXPECT_FLOAT_EQ(drone_flight::HitDamage(0.02f, 10), 0.4f);
}

TEST_F(DroneTest, HoversAtRestAndClimbsWithTheStickUnderEveryGravity) {
  struct Case {
    float gravity;
    bool upsideDown;
  };
  // The cases share one world, so each one has to centre the stick and remove its drone before the
  // next begins.
  for (const Case c : {Case{-9.81f, false}, Case{-4, false}, Case{9.81f, true}, Case{0, false}}) {
    SCOPED_TRACE(c.gravity);
    // Gravity comes before the placement because the drone's orientation is checked right after
    // it, with no step between.
    SetGravity(c.gravity);
    Drone* drone = Place({3, 3, -3});
    ASSERT_NE(drone, nullptr);
    EXPECT_EQ(drone->GetTransform().Up().y < 0, c.upsideDown);
    const float start = Height(*drone);
    world.Simulate(2);
    EXPECT_NEAR(Height(*drone), start, 0.25f) << "hovers with the stick at rest";
    Joystick::_movementDir = {0, 1, 0};
    world.Simulate(1);
    // The 0.3 m lies outside the 0.25 m of drift allowed while hovering, so a drone still within
    // that tolerance does not count as climbing.
    EXPECT_GT(Height(*drone), start + 0.3f) << "the stick up climbs";
    Joystick::_movementDir = {};
    drone->OnExitWeapon();
    world.Step();
    ASSERT_EQ(Live(), 0);
  }
}

TEST_F(DroneTest, IsMovedTowardsTheCameraUntilItHasRoom) {
  Drone* drone = Place({0, 2, -0.8f});  // 0.3 m from the wall's face
  ASSERT_NE(drone, nullptr);
  // The camera is at z = -8, so a smaller z is nearer to it; passing -2 means a move of more than
  // 1.2 m from the requested point.
  EXPECT_LT(drone->GetTransform().GetPosition().z, -2.0f) << "backed off towards the camera";
  drone->OnExitWeapon();
  world.Step();
  EXPECT_TRUE(Events("drone_placed").size() == 1);
}

TEST_F(DroneTest, RotorsTakeDamageOnlyWhileTurningAndTwoLostBlowTheDroneUp) {
  Drone* drone = Place({3, 3, -3});
  ASSERT_NE(drone, nullptr);
  ASSERT_EQ(drone->propellors.size(), 4u);
  Propellor& rotor = *drone->propellors[0];
  engine::Collision hit;
  // A closing speed of 1 is slow enough that a hit costs just the 0.05 minimum, which makes the
  // loss below predictable.
  hit.relativeVelocity = {0, 0, 1};
  rotor.verticalVelocity = 0.4f;
  rotor.Damage(hit);
  EXPECT_FLOAT_EQ(rotor.currentHealth, rotor.health) << "idle rotors take no damage";
  rotor.verticalVelocity = 1;
  rotor.Damage(hit);
  EXPECT_NEAR(rotor.currentHealth, rotor.health - 0.05f, 1e-5f);
  // The loop ends because the rotor's velocity stays at 1 while no frames run, so each hit takes
  // health off. At an idle velocity it would never finish.
  while (!rotor.Broken())
    rotor.Damage(hit);
  EXPECT_FALSE(rotor.GetSceneObject().IsActiveSelf());
  EXPECT_EQ(Events("propeller_lost").size(), 1u);
  EXPECT_TRUE(Events("drone_exploded").empty());
  // A different rotor is lost by a direct Destroy, which shows that losses by damage and by
  // destruction add up to the same limit of two.
  drone->propellors[2]->Destroy();
  ASSERT_EQ(Events("drone_exploded").size(), 1u);
  // The field is a running total, so the latest event carries 2.
  EXPECT_EQ(Field(Events("propeller_lost").back(), "count"), 2);
  EXPECT_TRUE(Drone::exploded);
  ASSERT_TRUE(StepUntil([&] { return Live() == 0; }, 10)) << "removed after the explosion";
  // Counted after the removal, so taking the drone away must not set off a second explosion.
  EXPECT_EQ(Events("explosion").size(), 1u);
}

TEST_F(DroneTest, AWallHitTiesTheDroneWithOneJointedSegmentPerHalfMetre) {
  Drone* drone = Place({0, 2, -3.5f});
  ASSERT_NE(drone, nullptr);
  DroneHarpoon* harpoon = drone->harpoon.Get();
  ASSERT_NE(harpoon, nullptr);
  world.Step();
  harpoon->FireHarpoon();
  // The joints appear only once the head has struck something, so the flight is given up to 60
  // frames.
  ASSERT_TRUE(StepUntil([&] { return !harpoon->joints.empty(); }, 60));
  const float d =
      (harpoon->joints.back()->GetPosition() - harpoon->GetTransform().GetPosition()).Length();
  const int segments = harpoon->SegmentCount();
  // Whole metres are counted before doubling: a distance of 2.6 m gives 4 segments, not 5.
  EXPECT_EQ(segments, 2 * static_cast<int>(std::floor(d)));
  ASSERT_GE(segments, 4);
  engine::RigidBody* previous = drone->rb.Get();
  // Entry 0 is left out. Entry 1 must hang from the drone's body and each later one from the entry
  // before it, so a link tied to the wrong body fails at its own index.
  for (size_t i = 1; i < harpoon->joints.size(); ++i) {
    auto* joint = harpoon->joints[i]->GetSceneObject().GetComponent<engine::CharacterJoint>();
    ASSERT_NE(joint, nullptr) << i;
    EXPECT_EQ(joint->connectedBody.Get(), previous) << "a chain, link " << i;
    previous = harpoon->joints[i]->GetSceneObject().GetComponent<engine::RigidBody>();
  }
  // The last entry holds two joints: the character joint checked above ties it to the rope, and
  // this fixed joint ties it to what was hit.
  auto* pin = harpoon->joints.back()->GetSceneObject().GetComponent<engine::FixedJoint>();
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->connectedBody.Get(), nullptr) << "a wall without a body: pinned to the world";
  // Four segments would add 0.4. The wall has no body and so adds nothing of its own.
  EXPECT_NEAR(drone->additionalMass, segments * 0.1f, 1e-5f);
  ASSERT_EQ(Events("harpoon_hit").size(), 1u);

  // The same call fires and releases, depending on whether a harpoon is already out.
  harpoon->FireHarpoon();  // lets go
  world.Step();
  EXPECT_TRUE(harpoon->joints.empty());
  EXPECT_FALSE(harpoon->harpoonActive);
  EXPECT_EQ(drone->additionalMass, 0);
}

TEST_F(DroneTest, AShotFromCloseMakesNoSegmentsAndTheHeadJoinsTheDroneBody) {
  Drone* drone = Place({0, 2, -1.2f});
  ASSERT_NE(drone, nullptr);
  // Put it back close to the wall after the placement moved it away.
  drone->GetTransform().SetPosition({0, 2, -1.4f});
  world.Step();
  drone->harpoon->FireHarpoon();
  ASSERT_TRUE(StepUntil([&] { return !drone->harpoon->joints.empty(); }, 60));
  // At z = -1.4 the drone is 0.9 m from the wall's face at -0.5, and the whole metres in less than
  // one are zero.
  EXPECT_EQ(drone->harpoon->SegmentCount(), 0);
  auto* joint =
      drone->harpoon->joints.back()->GetSceneObject().GetComponent<engine::CharacterJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->connectedBody.Get(), drone->rb.Get());
}

TEST_F(DroneTest, AHarpoonedBoxIsLiftedWhenTheDroneClimbs) {
  engine::SceneObject* crate = world.Spawn("Crate");
  crate->GetTransform().SetPosition({0, 0.25f, -1.5f});
  crate->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  engine::RigidBody* box = crate->AddComponent<engine::RigidBody>();
  box->mass = 0.6f;
  // Lets the crate settle, so that its resting height is not read while it still moves.
  world.Simulate(0.3);
  Drone* drone = Place({0, 2.2f, -2.5f});
  ASSERT_NE(drone, nullptr);
  // Aim the nose down at the crate.
  drone->GetTransform().SetPosition({0, 2.2f, -1.86f});
  // Only the harpoon is turned; the drone's body stays level, so its rotors keep pushing upwards.
  drone->harpoon->GetTransform().SetRotation(engine::Quat::Euler(90, 0, 0));
  world.Step();
  drone->harpoon->FireHarpoon();
  ASSERT_TRUE(StepUntil([&] { return !drone->harpoon->joints.empty(); }, 60));
  ASSERT_EQ(Events("harpoon_hit").size(), 1u);
  // The floor would stop a shot as well, so the event has to name the crate for the rest to mean
  // anything.
  EXPECT_NE(Events("harpoon_hit")[0].find("Crate"), std::string::npos);
  // The 0.3 is half of the crate's 0.6 kg, added to 0.1 for each rope segment.
  EXPECT_NEAR(drone->additionalMass, drone->harpoon->SegmentCount() * 0.1f + 0.3f, 1e-5f);
  const float resting = box->GetTransform().GetPosition().y;
  Joystick::_movementDir = {0, 1, 0};
  world.Simulate(2.5);
  EXPECT_GT(box->GetTransform().GetPosition().y, resting + 0.5f) << "lifted off the floor";
}

TEST_F(DroneTest, ACrateTooHeavyToLiftHoldsTheDroneAtTheRopesLength) {
  engine::SceneObject* crate = world.Spawn("Crate");
  crate->GetTransform().SetPosition({0, 0.25f, -1.5f});
  crate->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  engine::RigidBody* box = crate->AddComponent<engine::RigidBody>();
  // Five times the crate that can be lifted; half of it, 1.5, counts towards the drone's
  // additional mass.
  box->mass = 3;
  world.Simulate(0.3);
  Drone* drone = Place({0, 2.2f, -2.5f});
  ASSERT_NE(drone, nullptr);
  drone->GetTransform().SetPosition({0, 2.2f, -1.86f});
  drone->harpoon->GetTransform().SetRotation(engine::Quat::Euler(90, 0, 0));
  world.Step();
  drone->harpoon->FireHarpoon();
  ASSERT_TRUE(StepUntil([&] { return !drone->harpoon->joints.empty(); }, 60));
  // Half the crate's weight on the rotors pulls the drone up until the rope is taut.
  const float reach = drone->harpoon->GetTransform().GetPosition().y -
                      drone->harpoon->joints.back()->GetPosition().y;
  // Samples the rope ten times over two seconds, so a stretch that later springs back is caught
  // too. The stick stays centred throughout.
  for (int i = 0; i < 10; ++i) {
    world.Simulate(0.2);
    const float taut = drone->harpoon->GetTransform().GetPosition().y -
                       drone->harpoon->joints.back()->GetPosition().y;
    EXPECT_LT(taut, reach + 0.6f) << "the rope does not pay out, step " << i;
  }
  // The crate's centre rests at 0.25, so it may not have risen by as much as a quarter of a metre.
  EXPECT_LT(box->GetTransform().GetPosition().y, 0.5f);
}

}  // namespace
}  // namespace Brakkon::test
