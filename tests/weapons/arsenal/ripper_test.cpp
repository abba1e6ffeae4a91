// The ripper with the shipped template: its ricochets are counted and end after the fifth,
// at most one a frame; a dummy or a destroyable ends the flight at once and the blade sticks
// into it; voxel walls are grooved and never held; a slow blade drops; one that flies out
// behind the camera is sent back.

#include <gtest/gtest.h>

#include "characters/character.h"
#include "destruction/voxel_wall.h"
#include "engine/physics/fixed_joint.h"
#include "tests/weapons/arsenal/arsenal_fixture.h"
#include "weapons/ripper.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Fires the blade through the controller and follows the live instance, either by letting it fly
// into real targets or by calling Bounce with a chosen normal. The direct calls make ricochets
// countable without building walls, but they need a world step between them, because a frame
// accepts only one. Tests in which the blade meets a target hold it by Ref and limit their loops,
// so a lost blade or a missed target fails a check instead of hanging.
class RipperTest : public ArsenalFixture {
 public:
  RipperTest() {
    Weapon* weapon = Select("Weapons/Ripper");
    EXPECT_NE(weapon, nullptr);
  }
  /// Fires at `point` and returns the live blade.
  Ripper* Fire(Vec3 point) {
    // No step follows, so the caller sees the blade at its launch position and speed, before
    // physics has moved it.
    controller->FireWeapon(HitAt(point));
    return Instance<Ripper>();
  }
  engine::RigidBody* Body(Ripper* r) { return r->rb.Get(); }
};

TEST_F(RipperTest, FliesFromBelowTheCameraAtItsSpeedWithoutGravity) {
  Ripper* r = Fire({0, 2, 10});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Body(r)->GetPosition(), (Vec3{0, 2, -8}));
  EXPECT_NEAR(Body(r)->GetVelocity().z, r->data.Speed, 1e-3f);
  EXPECT_GT(r->data.Speed, Ripper::kMinimumSpeed) << "or it would drop at once";
  world.Step(3);
  EXPECT_TRUE(r->moving);
  EXPECT_NEAR(Body(r)->GetVelocity().Length(), r->data.Speed, 1e-2f);
}

TEST_F(RipperTest, TheFifthRicochetIsStillOneTheSixthContactDropsIt) {
  Ripper* r = Fire({0, 2, 10});
  ASSERT_NE(r, nullptr);
  world.Step();
  const uint64_t id = Weapon::DamageId();
  for (int bounce = 1; bounce <= 5; ++bounce) {
    // The reflection is checked against lastVelocity, the velocity recorded before the contact,
    // and not against the body's current one.
    const Vec3 before = r->lastVelocity;
    // The same normal serves both directions of flight, since reflecting about n or -n gives the
    // same result: a z speed of 20 becomes -20, then 20 again. The null means that no object was
    // struck.
    r->Bounce({0, 0, -1}, nullptr);
    EXPECT_EQ(r->currentBounce, bounce);
    EXPECT_TRUE(r->moving);
    EXPECT_NEAR(Body(r)->GetVelocity().z, -before.z, 1e-3f) << "reflected, same speed";
    world.Step();
  }
  // Read before the sixth contact, so it covers the five ricochets alone.
  EXPECT_EQ(Weapon::DamageId(), id + 5) << "each ricochet is a new firing";
  r->Bounce({0, 0, -1}, nullptr);
  EXPECT_FALSE(r->moving);
  EXPECT_TRUE(Body(r)->useGravity);
  EXPECT_EQ(r->currentBounce, 5);
}

TEST_F(RipperTest, SeveralContactsInOneFrameMakeOneRicochet) {
  Ripper* r = Fire({0, 2, 10});
  ASSERT_NE(r, nullptr);
  world.Step();
  // Three different normals in one frame, as when a blade flies into a corner; only the first may
  // count.
  r->Bounce({0, 0, -1}, nullptr);
  r->Bounce({1, 0, 0}, nullptr);
  r->Bounce({0, 1, 0}, nullptr);
  EXPECT_EQ(r->currentBounce, 1);
  world.Step();
  r->Bounce({0, 0, 1}, nullptr);
  EXPECT_EQ(r->currentBounce, 2) << "the next frame may ricochet again";
}

TEST_F(RipperTest, ADummyEndsTheFlightAndTheBladeSticksIntoIt) {
  SceneObject* dummy = Place("Characters/Dummy", {0, 0, 0});
  world.Step(2);
  Ripper* r = Fire({0, 1.2f, 0});
  ASSERT_NE(r, nullptr);
  const engine::Ref<Ripper> ref(r);
  for (int i = 0; i < 60 && ref && ref->moving; ++i)
    world.Step();
  ASSERT_TRUE(ref);
  EXPECT_FALSE(ref->moving);
  // Sticking uses up every remaining ricochet, so the counter jumps to its maximum although the
  // blade never bounced.
  EXPECT_EQ(ref->currentBounce, ref->maxTimesToBounce);
  auto* joint = ref->GetComponent<engine::FixedJoint>();
  ASSERT_NE(joint, nullptr);
  ASSERT_NE(joint->connectedBody.Get(), nullptr);
  EXPECT_TRUE(joint->connectedBody->GetSceneObject().CompareTag(Character::RagdollComponentTag));
  // The joint holds one of the dummy's limbs, so the blade moves with that part of the ragdoll.
  EXPECT_TRUE(joint->connectedBody->GetTransform().IsChildOf(dummy->GetTransform()));
  EXPECT_FLOAT_EQ(joint->breakForce, Ripper::kStickBreakForce);
}

TEST_F(RipperTest, AVoxelWallIsGroovedAndNeverHoldsTheBlade) {
  VoxelWall* wall = Place("Props/Voxel/VoxelWall", {-0.5f, 1.5f, 4})->GetComponent<VoxelWall>();
  world.Step(2);
  const float material = DensitySum(*wall);
  Ripper* r = Fire({0, 2, 4});
  ASSERT_NE(r, nullptr);
  const engine::Ref<Ripper> ref(r);
  // Stops at the first ricochet, so the count checked below cannot include a later one.
  for (int i = 0; i < 40 && ref && ref->currentBounce == 0; ++i)
    world.Step();
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->currentBounce, 1) << "the wall sent it back";
  EXPECT_TRUE(ref->moving);
  // Gives the groove a frame to show in the density, and starts a new frame so that the Bounce
  // below is not ignored as a second contact.
  world.Step();
  EXPECT_NE(DensitySum(*wall), material) << "and lost a groove";
  // Out of ricochets against the wall: it drops and holds on to nothing.
  ref->currentBounce = ref->maxTimesToBounce;
  ref->Bounce({0, 0, -1}, &wall->GetSceneObject());
  EXPECT_FALSE(ref->moving);
  EXPECT_EQ(ref->GetComponent<engine::FixedJoint>(), nullptr);
}

TEST_F(RipperTest, ASlowBladeDropsWhateverRicochetsAreLeft) {
  Ripper* r = Fire({0, 2, 10});
  ASSERT_NE(r, nullptr);
  world.Step();
  // Just under the limit; the next step has to notice it, as no contact takes place.
  Body(r)->SetVelocity({0, 0, Ripper::kMinimumSpeed - 1});
  world.Step();
  EXPECT_FALSE(r->moving);
  EXPECT_EQ(r->currentBounce, 0);
  EXPECT_TRUE(Body(r)->useGravity);
}

TEST_F(RipperTest, ABladeBehindTheCameraIsSentBackUsingARicochet) {
  // The blade starts at z = -8, so this aim sends it away from the room.
  Ripper* r = Fire({0, 2, -30});
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 30 && r->currentBounce == 0; ++i)
    world.Step();
  EXPECT_EQ(r->currentBounce, 1);
  EXPECT_GT(Body(r)->GetVelocity().z, 0) << "towards the room";
  // One unit of slack allows for the distance flown past the return line before the blade is
  // turned round.
  EXPECT_GE(Body(r)->GetPosition().z, Ripper::kReturnZ - 1);
}

}  // namespace
}  // namespace Brakkon::test
