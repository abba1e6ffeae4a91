// Touch and joystick aiming: when a weapon fires, stops or is re-aimed, and where.

#include "weapons/input_controller.h"

#include <gtest/gtest.h>

#include "engine/testing/allocation_counter.h"
#include "tests/weapons/weapons_fixture.h"
#include "weapons/joystick_shoot.h"

namespace Brakkon::test {
namespace {

using engine::Vec2;
using WeaponType = Weapon::WeaponType;

// Runs each test twice, with the mouse and with touch, so both kinds of input must lead to the
// same shots. The parameter is handed to every press, move and release.
class InputControllerTest : public WeaponsFixture,
                            public ::testing::WithParamInterface<bool /*touch*/> {
 protected:
  bool Touch() const { return GetParam(); }
};

TEST_P(InputControllerTest, TapFiresOnceOnReleaseAtTheReleasePoint) {
  Select("Rocket");
  // The press starts away from the centre, so the hit point checked below can tell the release
  // position from the press position.
  world.Press({100, 300}, Touch());
  world.Step(3);
  world.Move(kCentre, Touch());
  world.Step(2);
  EXPECT_EQ(TestWeapon::Count("init"), 0) << "nothing fires while the finger is down";

  world.Release(kCentre, Touch());
  world.Step();
  ASSERT_EQ(TestWeapon::Count("init"), 1);
  EXPECT_EQ(TestWeapon::Count("use"), 1);
  const TestWeapon::Call& init = TestWeapon::calls[0];
  ASSERT_FALSE(init.hit.Empty());
  EXPECT_EQ(init.hit.collider->GetSceneObject().GetName(), "Wall");
  EXPECT_NEAR(init.hit.point.x, 0.0f, 1e-3f) << "aimed where the finger was lifted";
  // The wall is 1 m thick around the origin, which puts the face towards the camera at z = -0.5.
  EXPECT_NEAR(init.hit.point.z, -0.5f, 1e-3f);
  world.Step(5);
  EXPECT_EQ(TestWeapon::Count("init"), 1);
}

TEST_P(InputControllerTest, TapEndingOverAButtonDoesNotFire) {
  Select("Rocket");
  world.Press(kCentre, Touch());
  world.Step();
  // The press began in the room; where the finger is lifted decides, and over the interface
  // nothing fires.
  world.Move(kOnButton, Touch());
  world.Step();
  world.Release(kOnButton, Touch());
  world.Step(2);
  EXPECT_EQ(TestWeapon::Count("init"), 0);
}

TEST_P(InputControllerTest, PressOnASelectedButtonDraggedIntoTheRoomDoesNotFire) {
  Select("Rocket");
  world.Press(kOnButton, Touch());
  world.Step();
  // The rest depends on this selection: it outlasts the drag into the room, and it is what holds
  // the shot back although the release is over the wall.
  ASSERT_EQ(events->GetCurrentSelectedGameObject(), &button->GetSceneObject());
  world.Move(kCentre, Touch());
  world.Step(2);
  world.Release(kCentre, Touch());
  world.Step(2);
  EXPECT_EQ(TestWeapon::Count("init"), 0) << "the pressed button is still selected";

  // The next press on the room clears the selection, so its release fires.
  world.Tap(kCentre, Touch());
  EXPECT_EQ(TestWeapon::Count("init"), 1);
}

TEST_P(InputControllerTest, HoldToFireStopsOverTheInterfaceAndResumesInTheRoom) {
  Select("Laser", WeaponType::HOLDTOFIRE);
  world.Press(kCentre, Touch());
  world.Step(3);
  // Three frames give three uses, so the weapon already works in the frame that handles the press.
  EXPECT_EQ(TestWeapon::Count("use"), 3) << "used every frame while held";
  EXPECT_TRUE(controller->IsFiring());

  world.Move(kOnButton, Touch());
  world.Step();
  EXPECT_FALSE(controller->IsFiring());
  EXPECT_EQ(TestWeapon::Count("exit"), 1);
  // Taken after the stop, so the count must stay frozen while the finger rests on the button.
  const int usesBefore = TestWeapon::Count("use");
  world.Step(2);
  EXPECT_EQ(TestWeapon::Count("use"), usesBefore);
  EXPECT_EQ(TestWeapon::Count("exit"), 1) << "repeated stops are harmless";

  world.Move(kCentre, Touch());
  world.Step();
  // The finger was never lifted: moving back into the room is enough, and no new press is needed.
  EXPECT_EQ(TestWeapon::Count("use"), usesBefore + 1) << "resumes in the next frame";
  EXPECT_TRUE(controller->IsFiring());

  world.Release(kCentre, Touch());
  world.Step();
  EXPECT_FALSE(controller->IsFiring());
  EXPECT_EQ(Live(), 1) << "one instance, reused throughout";
}

TEST_P(InputControllerTest, RayIntoEmptySpaceReachesTheControllerWithAnEmptyHit) {
  Select("Rocket");
  world.Tap(kCorner, Touch());
  ASSERT_EQ(TestWeapon::Count("init"), 1);
  const engine::RaycastHit& hit = TestWeapon::calls[0].hit;
  EXPECT_TRUE(hit.Empty());
  // A miss still fires, with a hit whose point is the origin. That is also a real place in the
  // room, so a weapon has to ask Empty() before it trusts the point.
  EXPECT_EQ(hit.point.x, 0.0f);
  EXPECT_EQ(hit.normal.y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(MouseAndTouch, InputControllerTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Touch" : "Mouse"; });

using JoystickAimingTest = WeaponsFixture;

TEST_F(JoystickAimingTest, TouchOnTheRoomDoesNothingButAReleaseStillStopsHoldToFire) {
  // Switches from aiming by touch to aiming by joystick, after which a press on the room no longer
  // fires.
  input->SetControls(true);
  Select("Rocket");
  world.Tap(kCentre, true);
  EXPECT_EQ(TestWeapon::Count("init"), 0);

  Select("Laser", WeaponType::HOLDTOFIRE);
  world.Press(kCentre, true);
  world.Step(2);
  EXPECT_EQ(TestWeapon::Count("init"), 0);
  // Started some other way (the joystick fire button), a release on the room stops it.
  controller->FireWeapon({});
  ASSERT_TRUE(controller->IsFiring());
  // Room touches cannot start a weapon in this mode but must still end one, or a held weapon could
  // go on firing after the finger is gone.
  world.Release(kCentre, true);
  world.Step();
  EXPECT_FALSE(controller->IsFiring());
}

// The name serves as the weapon's name and as the test's suffix, so it has to be unique and made
// of characters that GoogleTest accepts in a test name.
struct JoystickCase {
  const char* name;
  WeaponType type;
};

class JoystickFireButtonTest : public WeaponsFixture,
                               public ::testing::WithParamInterface<JoystickCase> {};

// Drives one weapon of each listed type with the on-screen fire button. The release fires once for
// all of them; hold-to-fire has also been firing during the hold.
TEST_P(JoystickFireButtonTest, ReleasingTheFireButtonFiresOnceThroughTheReticle) {
  input->SetControls(true);
  TestWeapon* t = Select(GetParam().name, GetParam().type);
  t->data.MaximumInstances = -1;
  world.Press(kOnFire, true);
  world.Step(3);
  const bool hold = GetParam().type == WeaponType::HOLDTOFIRE;
  EXPECT_EQ(TestWeapon::Count("init"), hold ? 3 : 0) << "only hold-to-fire fires while held";

  world.Release(kOnFire, true);
  world.Step();
  // Hold-to-fire goes from 3 to 4 and the other types from 0 to 1: the release adds exactly one
  // shot in both cases.
  ASSERT_EQ(TestWeapon::Count("init"), hold ? 4 : 1);
  // Searches from the end, because other calls may be recorded after the last init. The lambda
  // returns a copy, and binding it to a const reference keeps that copy alive for the rest of the
  // test.
  const TestWeapon::Call& last = [] {
    for (auto it = TestWeapon::calls.rbegin(); it != TestWeapon::calls.rend(); ++it)
      if (it->what == "init") return *it;
    return TestWeapon::calls.back();
  }();
  ASSERT_FALSE(last.hit.Empty()) << "aimed through the normal reticle at the screen centre";
  EXPECT_EQ(last.hit.collider->GetSceneObject().GetName(), "Wall");
  EXPECT_EQ(input->reticle.Get(), &reticleObject->GetTransform());
  EXPECT_FALSE(controller->IsFiring()) << "the release leaves hold-to-fire stopped";
  world.Step(3);
  EXPECT_EQ(TestWeapon::Count("init"), hold ? 4 : 1);
}

INSTANTIATE_TEST_SUITE_P(EveryType, JoystickFireButtonTest,
                         ::testing::Values(JoystickCase{"Rocket", WeaponType::DEFAULT},
                                           JoystickCase{"Laser", WeaponType::HOLDTOFIRE},
                                           JoystickCase{"Charge", WeaponType::REMOTE},
                                           JoystickCase{"Drone", WeaponType::CONTROLLABLE}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(JoystickAimingTest, ScopedWeaponAimsThroughTheSniperReticle) {
  input->SetControls(true);
  TestWeapon* t = Select("Sniper");
  // Set after the selection, so the input has to read the flag when it aims and not remember it
  // from when the weapon was chosen.
  t->IsScoped = true;
  world.Press(kOnFire, true);
  world.Step();
  world.Release(kOnFire, true);
  world.Step();
  ASSERT_EQ(TestWeapon::Count("init"), 1);
  EXPECT_EQ(input->reticle.Get(), &sniperObject->GetTransform());
  // The normal reticle would have hit the wall, so an empty hit shows that the ray really went
  // through the sniper reticle.
  EXPECT_TRUE(TestWeapon::calls[0].hit.Empty()) << "the sniper reticle sits over empty space";
}

TEST_F(JoystickAimingTest, FireButtonReleaseWithoutASelectionDoesNothing) {
  input->SetControls(true);
  world.Press(kOnFire, true);
  world.Step();
  world.Release(kOnFire, true);
  world.Step();
  // The whole call list is checked, not just init, so no use or exit may slip through either.
  EXPECT_EQ(TestWeapon::calls.size(), 0u);
}

TEST(JoystickShootTest, AnnouncesPressAndRelease) {
  engine::testing::TestWorld world;
  auto* button = world.Spawn("Fire")->AddComponent<JoystickShoot>();
  std::vector<bool> seen;
  // The event is static and could outlive this test, while the listener writes to a local vector;
  // the subscription therefore has to end before the vector does.
  engine::ScopedSubscription s =
      JoystickShoot::onJoystickShoot.Listen([&](bool v) { seen.push_back(v); });
  button->StartShooting();
  button->Stophooting();
  s.Reset();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(JoystickAimingTest, LateFireButtonReleaseStillLeavesHoldToFireStopped) {
  // Without an interface system the button's up notification may come after this frame's
  // release was handled; the hold-to-fire weapon must still end stopped.
  input->SetControls(true);
  Select("Laser", WeaponType::HOLDTOFIRE);
  world.Press(kCentre, true);
  // Stands in for the button's down notification. The press on the room alone would not start the
  // weapon in joystick mode.
  input->SetJoystickShoot(true);
  world.Step(2);
  ASSERT_TRUE(controller->IsFiring());
  world.Release(kCentre, true);
  world.Step();
  // Read after the release's frame and before the late notification, so the one further use can
  // only come from the SetJoystickShoot call, which fires at once without a step.
  const int uses = TestWeapon::Count("use");
  input->SetJoystickShoot(false);
  EXPECT_EQ(TestWeapon::Count("use"), uses + 1) << "the release fires once";
  EXPECT_FALSE(controller->IsFiring());
}

/// A hold-to-fire weapon that only counts, for measuring the frame itself.
class CountingBeam : public Weapon {
  BRAKKON_COMPONENT(CountingBeam)

 public:
  // Static so that the test can read it without reaching the instance made from the template. It
  // also keeps its value between instances and has to be reset before measuring.
  static inline int uses = 0;
  void OnInitialiseWeapon(const engine::RaycastHit&) override {}
  void OnUseWeapon() override { ++uses; }
  void OnExitWeapon() override { RemoveWeapon(); }
};

TEST_F(JoystickAimingTest, HoldingAHoldToFireWeaponAllocatesNothingPerFrame) {
  auto* beam = world->CreateTemplate("Beam")->AddComponent<CountingBeam>();
  beam->weaponType = WeaponType::HOLDTOFIRE;
  // No ammunition limit, so no reload interrupts the thirty measured frames.
  beam->data.MaxAmmo = 0;
  controller->SelectWeapon(beam);
  // The controls are left on touch aiming, so holding the room itself keeps the beam in use.
  world.Press(kCentre, true);
  world.Step(10);  // warm up: the instance, the physics scratch buffers
  CountingBeam::uses = 0;
  size_t allocations = 0;
  {
    engine::testing::AllocationCounter counter;
    world.Step(30);
    // Read while the counter is still in scope and kept in an outer variable, so that the checks'
    // own allocations are not counted.
    allocations = counter.Count();
  }
  // Thirty uses show that the weapon fired in the measured frames; without this, an idle weapon
  // could pass the allocation check.
  EXPECT_EQ(CountingBeam::uses, 30);
  EXPECT_EQ(allocations, 0u);
  world.Release(kCentre, true);
  world.Step();
}

}  // namespace
}  // namespace Brakkon::test
