// The throwables with real physics and the shipped templates: the arc, the fuses, sticking,
// impact, remote detonation, the black hole's pulses and pull, instance limits, and a removal
// in the middle of a fuse or a pull that leaves nothing to go off later.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "tests/weapons/arsenal_fixture.h"
#include "ui/ui_weapon_buttons.h"
#include "weapons/earthquake.h"
#include "weapons/throwable.h"
#include "weapons/throwable_black_hole.h"
#include "weapons/throwable_impact.h"
#include "weapons/throwable_remote.h"
#include "weapons/throwable_sticky.h"
#include "weapons/throwable_timed.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

/// Counts physics steps.
class StepCounter : public engine::Component {
  BRAKKON_COMPONENT(StepCounter)

 public:
  // Counting starts when the component is added, so a reader must take the current value as its
  // baseline.
  int steps = 0;
  template <class F>
  static void DeclareFields(F&) {}
  void FixedUpdate() override { ++steps; }
};

// Adds to the fixture what the throwable tests share: throwing by template path, and timing by the
// event log instead of by polling the weapon.
class ThrowableTest : public ArsenalFixture {
 protected:
  /// Selects a shipped throwable and throws it at `point` (a point in the open is fine).
  template <class T>
  T* Throw(const std::string& path, Vec3 point) {
    T* weapon = Template<T>(path);
    if (!weapon) return nullptr;
    // A weapon that is already selected is left alone, because selecting it again would refill its
    // magazine.
    if (controller->ActiveWeapon() != weapon) controller->SelectWeapon(weapon);
    controller->FireWeapon(PointHit(point));
    // The cast gives null when there is no instance or it is not a T, so callers check the result
    // before using it.
    return dynamic_cast<T*>(controller->InstantiatedWeapon());
  }
  // Returns the time of the first such event, or -1 when none was logged, so that front() is not
  // called on an empty list.
  double FirstTime(const std::string& event) const {
    const auto lines = Events(event);
    return lines.empty() ? -1 : Field(lines.front(), "t");
  }
};

struct ArcCase {
  const char* name;
  Vec3 start;
  Vec3 target;
  // Vertical gravity during the flight: negative pulls down, positive pulls up, 0 makes the path a
  // straight line.
  float gravityY;
};

class ArcTest : public ThrowableTest, public ::testing::WithParamInterface<ArcCase> {};

// A free body launched with the throw's velocity is at the target after distance / 20 s.
TEST_P(ArcTest, TheThrowReachesItsTargetAfterDistanceOverTwentySeconds) {
  const ArcCase& c = GetParam();
  // Gravity is global state, so it is put back at the end. The check in between is an EXPECT,
  // which carries on after a failure; an ASSERT would return before the restore.
  const Vec3 saved = engine::Physics::GetGravity();
  engine::Physics::SetGravity({0, c.gravityY, 0});
  engine::SceneObject* ball = world.Spawn("Ball");
  ball->GetTransform().SetPosition(c.start);
  ball->AddComponent<engine::SphereCollider>()->radius = 0.05f;
  auto* body = ball->AddComponent<engine::RigidBody>();
  auto* counter = ball->AddComponent<StepCounter>();
  // The launch velocity is worked out from the two points and gravity alone, so drag would make
  // the ball fall short.
  body->drag = 0;
  body->angularDrag = 0;
  // One step brings the new ball into the simulation. It may already start to fall in it, so the
  // position is set again and the velocity overwritten before the measured flight.
  world.Step();
  body->SetPosition(c.start);
  body->SetVelocity(Throwable::GetVelocityToTarget(c.target, c.start));
  // TenMetres gives 10 / 20 = 0.5 s, which is 25 steps of 0.02 s; the added 0.5 rounds to the
  // nearest whole step. Steps already counted before the launch are added to the goal.
  const double flight = Vec3::Distance(c.start, c.target) / Throwable::kFlightSpeed;
  // Whole physics steps of the flight time.
  const int steps = counter->steps + static_cast<int>(flight / 0.02 + 0.5);
  // Waits on physics steps and not on frames, so the result does not depend on how many physics
  // steps one frame runs.
  while (counter->steps < steps)
    world.Step();
  // At 20 m/s the ball covers about 0.4 m per step, so being off by a single step would already
  // exceed this tolerance.
  EXPECT_LT(Vec3::Distance(body->GetPosition(), c.target), 0.15f)
      << "at " << body->GetPosition().x << ", " << body->GetPosition().y << ", "
      << body->GetPosition().z;
  engine::Physics::SetGravity(saved);
}

// The offset of TwentyMetres is (16, -4, 12), a distance of about 20.4 m, flown in 51 steps. The
// other three cover 10 m in 25 steps. The names become test names, so they may hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Throws, ArcTest,
    ::testing::Values(ArcCase{"TwentyMetres", {100, 50, 100}, {116, 46, 112}, -9.81f},
                      ArcCase{"TenMetres", {100, 50, 100}, {108, 50, 106}, -9.81f},
                      ArcCase{"UpsideDown", {100, 50, 100}, {110, 50, 100}, 9.81f},
                      ArcCase{"NoGravity", {100, 50, 100}, {100, 60, 100}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ThrowableTest, ThrowsStartBelowTheRigOrAboveItUnderUpsideDownGravity) {
  auto* rock = Throw<Throwable>("Weapons/Rock", {0, 0, -3});
  ASSERT_NE(rock, nullptr);
  // The start point lies half a metre from the rig in the direction of gravity, so flipping
  // gravity below moves it to the other side.
  EXPECT_NEAR(Vec3::Distance(rock->SetSpawnPos(), kRig + Vec3{0, -0.5f, 0}), 0, 1e-4f);
  const Vec3 saved = engine::Physics::GetGravity();
  engine::Physics::SetGravity({0, 9.81f, 0});
  EXPECT_NEAR(Vec3::Distance(rock->SetSpawnPos(), kRig + Vec3{0, 0.5f, 0}), 0, 1e-4f);
  engine::Physics::SetGravity(saved);
  // Start and target coincide here, so the distance and the flight time are zero; the function
  // must return a zero velocity instead of dividing by that time.
  EXPECT_EQ(Throwable::GetVelocityToTarget(kRig, kRig), Vec3{}) << "no division by zero";
}

TEST_F(ThrowableTest, RockIsRemovedItsDelayAfterItsFirstContact) {
  auto* rock = Throw<Throwable>("Weapons/Rock", {0, 0, -4});
  ASSERT_NE(rock, nullptr);
  const float delay = rock->throwableData.TimeToRemove;  // the rock is gone at the end
  ASSERT_TRUE(StepUntil([&] { return !Events("weapon_removed").empty(); }, 600));
  // The delay runs from the landing and not from the throw, so the length of the flight does not
  // matter.
  EXPECT_NEAR(Field(Events("weapon_removed").front(), "t") - FirstTime("throwable_landed"), delay,
              0.05);
}

TEST_F(ThrowableTest, GrenadeExplodesItsFuseAfterItsFirstBounce) {
  auto* grenade = Throw<ThrowableTimed>("Weapons/Grenade", {0, 0, -4});
  ASSERT_NE(grenade, nullptr);
  // Read while the grenade still exists, since the pointer must not be used once the explosion has
  // removed it.
  const float fuse = grenade->throwableData.TimeToRemove;
  ASSERT_TRUE(StepUntil([&] { return !Events("explosion").empty(); }, 600));
  EXPECT_NEAR(FirstTime("explosion") - FirstTime("throwable_landed"), fuse, 0.05);
  // Later bounces must not start a second fuse, which would show up as another explosion.
  EXPECT_EQ(Events("explosion").size(), 1u);
}

TEST_F(ThrowableTest, StickyChargeRidesOnALooseBoxUntilItExplodes) {
  engine::RigidBody* box = LooseBox("Box", 0, -4, 3);
  // Lets the box settle first, so that its own movement does not disturb the throw.
  world.Simulate(0.3);
  auto* sticky = Throw<ThrowableSticky>("Weapons/StickyBomb", {0, 1.0f, -4.5f});
  ASSERT_NE(sticky, nullptr);
  ASSERT_TRUE(StepUntil([&] { return !Events("charge_stuck").empty(); }, 200));
  auto* joint = sticky->GetComponent<engine::FixedJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->connectedBody.Get(), box);
  // The charge's place relative to the box is kept as a vector, so sliding around the box would be
  // noticed as well as falling off.
  const Vec3 offset = sticky->GetTransform().GetPosition() - box->GetPosition();
  // Without friction the box would travel 3 * 0.5 = 1.5 m. The check asks for just 0.3 m, which
  // leaves room for friction but still proves that the charge had to move along.
  box->SetVelocity({3, 0, 0});
  world.Simulate(0.5);
  EXPECT_GT(box->GetPosition().x, 0.3f);
  EXPECT_LT(Vec3::Distance(sticky->GetTransform().GetPosition() - box->GetPosition(), offset),
            0.1f);
  // The fuse must go on running while the charge is carried.
  ASSERT_TRUE(StepUntil([&] { return !Events("explosion").empty(); }, 300));
}

TEST_F(ThrowableTest, StickyChargeOnAWallWithoutABodyStaysWhereItStruck) {
  auto* sticky = Throw<ThrowableSticky>("Weapons/StickyBomb", {0, 2, -0.5f});
  ASSERT_NE(sticky, nullptr);
  ASSERT_TRUE(StepUntil([&] { return !Events("charge_stuck").empty(); }, 200));
  // With no body to join to, the charge is held by becoming kinematic instead, which takes it out
  // of the reach of gravity and pushes.
  EXPECT_EQ(sticky->GetComponent<engine::FixedJoint>(), nullptr);
  EXPECT_TRUE(sticky->rb->isKinematic);
  const Vec3 where = sticky->GetTransform().GetPosition();
  world.Simulate(1.0);
  EXPECT_LT(Vec3::Distance(sticky->GetTransform().GetPosition(), where), 1e-3f);
}

TEST_F(ThrowableTest, ImpactChargeExplodesOnContactAndShowsNoSparksWithoutOxygen) {
  auto* impact = Throw<ThrowableImpact>("Weapons/ImpactBomb", {0, 0, -4});
  ASSERT_NE(impact, nullptr);
  ASSERT_NE(impact->particles.Get(), nullptr);
  EXPECT_TRUE(impact->particles->IsPlaying());
  ASSERT_TRUE(StepUntil([&] { return !Events("explosion").empty(); }, 200));
  // Equal frame numbers show that contact itself sets the charge off, with no fuse in between.
  EXPECT_EQ(Field(Events("explosion").front(), "frame"),
            Field(Events("throwable_landed").front(), "frame"));
  world.Simulate(0.2);
  // The flag is static, so it is cleared straight after the throw, before an ASSERT could end the
  // test. The sparks must therefore be decided during the launch.
  RoomController::OxygenRemoved = true;
  auto* second = Throw<ThrowableImpact>("Weapons/ImpactBomb", {0, 0, -4});
  RoomController::OxygenRemoved = false;
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->particles->IsPlaying());
}

TEST_F(ThrowableTest, AllArmedRemoteChargesGoOffTogetherOnDetonate) {
  // Counts how often the detonate event is raised, which happens once per thrown charge and not at
  // the detonation.
  int shown = 0;
  auto s = ThrowableRemote::onRemoteDetonateE.Subscribe([&] { ++shown; });
  ASSERT_NE(Throw<ThrowableRemote>("Weapons/RemoteBomb", {-1, 0, -4}), nullptr);
  ASSERT_NE(Throw<ThrowableRemote>("Weapons/RemoteBomb", {1, 0, -4}), nullptr);
  // Ends the count before the button is pressed, so what follows cannot add to it.
  ThrowableRemote::onRemoteDetonateE.Unsubscribe(s);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Events("charge_armed").size(), 2u);
  world.Simulate(3.0);
  EXPECT_TRUE(Events("explosion").empty()) << "lying charges wait";
  engine::SceneObject* buttonObject = world.Spawn("Detonate");
  auto* detonate = buttonObject->AddComponent<UIButtonDetonate>();
  // The button is given no controller here; pressing it has to reach the armed charges by itself.
  detonate->OnButtonPressed();
  const auto explosions = Events("explosion");
  ASSERT_EQ(explosions.size(), 2u);
  EXPECT_EQ(Field(explosions[0], "frame"), Field(explosions[1], "frame"));
  // Removed objects are destroyed at the end of a frame, so the live count is read after stepping
  // on.
  world.Step(2);
  EXPECT_EQ(Live(), 0);
  EXPECT_TRUE(controller->ActiveRemoteWeaponsInScene().empty());
}

TEST_F(ThrowableTest, OneInstanceAllowedRefusesASecondThrowUntilTheFirstIsGone) {
  auto* grenade = Template<ThrowableTimed>("Weapons/Grenade");
  // The limit is set on the template, which is what the controller has selected and makes its
  // copies from.
  grenade->data.MaximumInstances = 1;
  ASSERT_NE(Throw<ThrowableTimed>("Weapons/Grenade", {0, 0, -4}), nullptr);
  // Fires directly instead of through Throw, as the request is expected to be refused and the live
  // count tells the outcome.
  controller->FireWeapon(PointHit({0, 0, -4}));
  EXPECT_EQ(Live(), 1);
  ASSERT_TRUE(StepUntil([&] { return Live() == 0; }, 600));
  controller->FireWeapon(PointHit({0, 0, -4}));
  EXPECT_EQ(Live(), 1);
}

TEST_F(ThrowableTest, BlackHolePullsALooseBoxForThirtySevenPulsesThenGoes) {
  EXPECT_EQ(ThrowableBlackHole::PulseCount(), 37);
  engine::RigidBody* box = LooseBox("Box", 3, -4, 2);
  auto* hole = Throw<ThrowableBlackHole>("Weapons/BlackHole", {0, 0, -4});
  ASSERT_NE(hole, nullptr);
  const float fuse = hole->throwableData.TimeToRemove;  // the hole is gone at the end
  ASSERT_TRUE(StepUntil([&] { return !Events("throwable_landed").empty(); }, 200));
  // Both the centre and the starting distance are taken at the landing, before the first pulse can
  // move the box.
  const Vec3 centre = hole->GetTransform().GetPosition();
  const float before = Vec3::Distance(box->GetPosition(), centre);
  ASSERT_TRUE(StepUntil([&] { return Events("black_hole_pulse").size() >= 10; }, 600));
  EXPECT_LT(Vec3::Distance(box->GetPosition(), centre), before - 1.0f) << "pulled in";
  ASSERT_TRUE(StepUntil([&] { return !Events("weapon_removed").empty(); }, 600));
  const auto pulses = Events("black_hole_pulse");
  EXPECT_EQ(pulses.size(), 37u);
  // The 37 pulses have 36 gaps of 0.1 s between them, which makes 3.6 s from first to last.
  EXPECT_NEAR(Field(pulses.back(), "t") - Field(pulses.front(), "t"), 3.6, 0.05);
  // The first pulse comes one 0.1 s interval after the fuse has run out, and the fuse starts at
  // the landing.
  EXPECT_NEAR(Field(pulses.front(), "t") - FirstTime("throwable_landed"), fuse + 0.1, 0.05);
  EXPECT_TRUE(Events("explosion").empty()) << "a black hole never explodes";
}

// What comes to rest in the heap is held still while the pull lasts, and every held body is let
// go, dynamic and awake, when the black hole goes: at the end of its pulses or removed early.
class BlackHoleHeapTest : public ThrowableTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BlackHoleHeapTest, HoldsWhatRestsInTheHeapAndLetsGoWhenItGoes) {
  const bool removedEarly = GetParam();
  std::vector<engine::RigidBody*> boxes;
  // Six boxes in a row, 0.6 m apart from x = -1.5 to x = 1.5, so that they crowd together when
  // pulled and some come to rest.
  for (int i = 0; i < 6; ++i)
    boxes.push_back(LooseBox("Box " + std::to_string(i), -1.5f + 0.6f * i, -5.0f, 2));
  auto* hole = Throw<ThrowableBlackHole>("Weapons/BlackHole", {0, 0, -4});
  ASSERT_NE(hole, nullptr);
  engine::physics::PhysicsWorld& physics = engine::PhysicsSystem::Current()->World();
  // Counts the held boxes by asking the physics world, which gives a figure independent of the
  // black hole's own count.
  const auto heldNow = [&] {
    int held = 0;
    for (engine::RigidBody* box : boxes)
      held += physics.IsHeld(box->Handle());
    return held;
  };
  ASSERT_TRUE(StepUntil([&] { return heldNow() > 0; }, 600)) << "nothing came to rest";
  EXPECT_EQ(hole->HeldCount(), heldNow());
  const auto pulses = Events("black_hole_pulse");
  // The last logged pulse must agree with the present count, so holds may not change unreported
  // between pulses.
  EXPECT_EQ(Field(pulses.back(), "held"), static_cast<double>(hole->HeldCount()));
  for (engine::RigidBody* box : boxes) {
    if (physics.IsHeld(box->Handle())) {
      // A held body sleeps but stays dynamic. Holding is a state of its own in the physics world,
      // so the kinematic flag must not be used for it.
      EXPECT_TRUE(box->IsSleeping());
      EXPECT_FALSE(box->isKinematic);
    }
  }
  if (removedEarly)
    controller->RemoveAllWeapons();
  else
    ASSERT_TRUE(StepUntil([&] { return !Events("weapon_removed").empty(); }, 600));
  // Gives the removal a frame to take effect before the boxes are checked. The hole pointer must
  // not be used from here on.
  world.Step();
  EXPECT_EQ(heldNow(), 0);
  for (engine::RigidBody* box : boxes) {
    EXPECT_FALSE(box->isKinematic);
    EXPECT_FALSE(physics.SweepsStaticOnly(box->Handle())) << "full sweeps again";
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, BlackHoleHeapTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "RemovedEarly" : "AfterItsPulses"; });

// A room reset removes every instance: a fuse, a pull or a quake in progress must not go off
// afterwards, also in the frame of the reset.
struct ResetCase {
  const char* name;
  const char* path;
  // Simulated seconds between firing and removal, meant to catch the weapon partway through its
  // fuse or its pulses.
  double runBeforeReset;
  // The event whose count must stand still once the weapons are removed.
  const char* laterEvent;
};

class RemovalTest : public ThrowableTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(RemovalTest, NothingGoesOffAfterTheWeaponsAreRemoved) {
  // Asks for the base type, so one test body serves weapons of different classes.
  Weapon* weapon = Template<Weapon>(GetParam().path);
  ASSERT_NE(weapon, nullptr);
  controller->SelectWeapon(weapon);
  controller->FireWeapon(PointHit({0, 0, -4}));
  world.Simulate(GetParam().runBeforeReset);
  // A pull or a quake may have pulsed already, so the count is compared with this one and not with
  // zero.
  const size_t before = Events(GetParam().laterEvent).size();
  controller->RemoveAllWeapons();
  // Runs well past what could be pending; a black hole's whole pull, for example, lasts 3.6 s.
  world.Simulate(8);
  EXPECT_EQ(Events(GetParam().laterEvent).size(), before);
  EXPECT_EQ(Live(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, RemovalTest,
    ::testing::Values(ResetCase{"GrenadeFuse", "Weapons/Grenade", 1.5, "explosion"},
                      ResetCase{"StickyFuse", "Weapons/StickyBomb", 1.5, "explosion"},
                      ResetCase{"BlackHolePull", "Weapons/BlackHole", 2.5, "black_hole_pulse"},
                      ResetCase{"Earthquake", "Weapons/Earthquake", 1.0, "earthquake_pulse"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace Brakkon::test
