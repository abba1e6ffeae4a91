// The weapon controller: selection, ammunition and reloads, instance limits, hold-to-fire
// reuse, remote detonation and removal.

#include "weapons/weapon_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/poolable.h"
#include "tests/weapons/weapons_fixture.h"

namespace Brakkon::test {
namespace {

using WeaponType = Weapon::WeaponType;

/// Records the controller's and the weapon base's announcements.
struct Announcements {
  // Subscribes to static events, so it must be created before the selection or shot whose
  // announcements a test wants to see. Values are stored in the order they are raised.
  Announcements() {
    subs.push_back(
        WeaponController::onWeaponHasAmmoE.Listen([this](bool v) { hasAmmo.push_back(v); }));
    // Two events share a name. The controller's gives the full magazine on selection and after a
    // refill; the weapon's, recorded below, gives the rounds left after a shot.
    subs.push_back(
        WeaponController::onWeaponAmmoE.Listen([this](int v) { controllerAmmo.push_back(v); }));
    subs.push_back(Weapon::onWeaponAmmoE.Listen([this](int v) { weaponAmmo.push_back(v); }));
    subs.push_back(
        WeaponController::onWeaponReloadingE.Listen([this](float v) { reloading.push_back(v); }));
    subs.push_back(
        WeaponController::onWeaponSelectedZoomE.Listen([this](bool v) { zoom.push_back(v); }));
  }
  std::vector<bool> hasAmmo, zoom;
  std::vector<int> controllerAmmo, weaponAmmo;
  // The reload times in seconds, one entry for each reload that is announced.
  std::vector<float> reloading;
  // Last, so the listeners go before what they write into.
  std::vector<engine::ScopedSubscription> subs;
};

using WeaponControllerTest = WeaponsFixture;

TEST_F(WeaponControllerTest, NothingSelectedFiresNothingAndLeavesTheDamageIdAlone) {
  // The id is a static counter that other tests raise too, so tests compare it with a value read
  // at their start.
  const uint64_t id = Weapon::DamageId();
  controller->FireWeapon({});
  controller->StopFiringWeapon();
  // With nothing selected the request ends before the id is raised, unlike a request refused by
  // the limit or a reload, which does raise it.
  EXPECT_EQ(Weapon::DamageId(), id);
  EXPECT_EQ(TestWeapon::calls.size(), 0u);
}

TEST_F(WeaponControllerTest, InstancesAreNamedLikeTheirTemplateAndStartFresh) {
  TestWeapon* t = Select("Rocket");
  controller->FireWeapon({});
  Weapon* instance = controller->InstantiatedWeapon();
  ASSERT_NE(instance, nullptr);
  // Two objects are in play: the selected template, which is not fired itself, and the copy made
  // from it at the shot.
  EXPECT_NE(instance, t);
  EXPECT_EQ(instance->GetSceneObject().GetName(), "Rocket");
  EXPECT_FALSE(instance->GetSceneObject().IsTemplate());
  EXPECT_EQ(controller->ActiveWeapon(), t) << "the selection stays the template";
  EXPECT_EQ(controller->ActiveWeaponCountInScene(), 1);
}

TEST_F(WeaponControllerTest, InstanceLimitRefusesUntilTheFirstInstanceRemovedItself) {
  Announcements a;
  // The instance limit is left as MakeTemplate sets it; the single init after two requests shows
  // that it is one.
  TestWeapon* t = MakeTemplate("Rocket");
  t->data.MaxAmmo = 10;
  t->useAmmo = true;
  controller->SelectWeapon(t);
  const uint64_t id = Weapon::DamageId();
  controller->FireWeapon({});
  controller->FireWeapon({});
  EXPECT_EQ(Weapon::DamageId(), id + 2) << "a refused request still raises the damage id";
  EXPECT_EQ(TestWeapon::Count("init"), 1);
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 9) << "the refused request used no rounds";

  // The instance reports its own removal to the controller at once. No frame passes before the
  // count is read, so the next shot is free immediately.
  controller->InstantiatedWeapon()->RemoveWeapon();
  EXPECT_EQ(controller->ActiveWeaponCountInScene(), 0);
  controller->FireWeapon({});
  EXPECT_EQ(TestWeapon::Count("init"), 2);
  // Two of the three requests fired, so 10 - 2 = 8 rounds are left.
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 8);
}

TEST_F(WeaponControllerTest, NoLimitAllowsAnyNumberOfInstances) {
  TestWeapon* t = Select("Grenade");
  // Here -1 switches the limit off. It is set after the selection, so the controller has to read
  // the limit at the shot and not keep an earlier value.
  t->data.MaximumInstances = -1;
  for (int i = 0; i < 12; ++i)
    controller->FireWeapon({});
  EXPECT_EQ(controller->ActiveWeaponCountInScene(), 12);
}

TEST_F(WeaponControllerTest, TemplatesWithOneNameCountAsOneWeapon) {
  TestWeapon* a = MakeTemplate("Twin");
  TestWeapon* b = MakeTemplate("Twin");
  controller->SelectWeapon(a);
  controller->FireWeapon({});
  controller->SelectWeapon(b);
  controller->FireWeapon({});
  // The templates are separate objects, but instances are matched by name, so the copy of the
  // first uses up the limit of the second.
  EXPECT_EQ(TestWeapon::Count("init"), 1);
}

TEST_F(WeaponControllerTest, UnlimitedWeaponNeverReloads) {
  Announcements a;
  TestWeapon* t = MakeTemplate("Laser");
  // A magazine size of 0 means unlimited. The reload time and useAmmo are set all the same, so
  // that a reload or a counted round would show up in the checks.
  t->data.MaxAmmo = 0;
  t->data.ReloadTime = 1;
  t->data.MaximumInstances = -1;
  t->useAmmo = true;
  controller->SelectWeapon(t);
  // The selection announces false because there are no rounds to display, not because the weapon
  // cannot fire.
  EXPECT_EQ(a.hasAmmo, std::vector<bool>{false});
  EXPECT_TRUE(controller->unlimited);
  for (int i = 0; i < 40; ++i)
    controller->FireWeapon({});
  EXPECT_EQ(TestWeapon::Count("use"), 40);
  EXPECT_FALSE(controller->IsReloading());
  EXPECT_TRUE(a.controllerAmmo.empty());
  EXPECT_TRUE(a.weaponAmmo.empty()) << "no rounds are counted";
  EXPECT_TRUE(a.reloading.empty());
}

TEST_F(WeaponControllerTest, ThirdShotOfThreeStartsTheReloadAndRequestsWaitForIt) {
  Announcements a;
  TestWeapon* t = MakeTemplate("Pistol");
  t->data.MaxAmmo = 3;
  t->data.ReloadTime = 0.5f;
  t->data.MaximumInstances = -1;
  t->useAmmo = true;
  controller->SelectWeapon(t);
  EXPECT_EQ(a.hasAmmo, std::vector<bool>{true});
  EXPECT_EQ(a.controllerAmmo, std::vector<int>{3});

  for (int i = 0; i < 3; ++i)
    controller->FireWeapon({});
  // Counts down from 3 to 0, and the shot that reaches 0 starts the reload within the same call.
  EXPECT_EQ(a.weaponAmmo, (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(controller->IsReloading());
  EXPECT_EQ(a.reloading, std::vector<float>{0.5f});

  // One request comes in the frame in which the reload began and one a frame later; both must be
  // dropped and not saved for later.
  controller->FireWeapon({});
  world.Step();
  controller->FireWeapon({});
  EXPECT_EQ(TestWeapon::Count("use"), 3) << "no shot during the reload";
  EXPECT_EQ(a.reloading.size(), 1u) << "a request during the reload does not restart it";

  // Slightly longer than the reload time of 0.5 s, to allow for whole frames.
  world.Simulate(0.55);
  EXPECT_FALSE(controller->IsReloading());
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 3);
  // The first 3 came from the selection, the second from the refill.
  EXPECT_EQ(a.controllerAmmo, (std::vector<int>{3, 3}));
  controller->FireWeapon({});
  EXPECT_EQ(TestWeapon::Count("use"), 4);
}

TEST_F(WeaponControllerTest, ReloadOfZeroSecondsAnnouncesNoReloadButRefillsInALaterFrame) {
  Announcements a;
  TestWeapon* t = MakeTemplate("Pistol");
  t->data.MaxAmmo = 1;
  t->data.ReloadTime = 0;
  t->data.MaximumInstances = -1;
  t->useAmmo = true;
  controller->SelectWeapon(t);
  controller->FireWeapon({});
  // Even with no reload time the controller passes through the reloading state, so a second shot
  // in the same frame is refused. The next frame brings the refill.
  EXPECT_TRUE(controller->IsReloading());
  EXPECT_TRUE(a.reloading.empty());
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 0);
  world.Step();
  EXPECT_FALSE(controller->IsReloading());
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 1);
}

TEST_F(WeaponControllerTest, FireRequestWithAnEmptyMagazineStartsAReload) {
  TestWeapon* t = MakeTemplate("Pistol");
  t->data.MaxAmmo = 5;
  t->data.ReloadTime = 1;
  controller->SelectWeapon(t);
  // Writing the count directly starts no reload, which leaves it to the next fire request to
  // notice the empty magazine.
  controller->SelectedWeaponCurrentAmmo = 0;
  controller->FireWeapon({});
  EXPECT_TRUE(controller->IsReloading());
  // The request is spent on starting the reload, so no instance is made or used.
  EXPECT_EQ(TestWeapon::calls.size(), 0u);
}

TEST_F(WeaponControllerTest, SelectingDuringAReloadKeepsItAndRefillsToTheNewMagazine) {
  TestWeapon* pistol = MakeTemplate("Pistol");
  pistol->data.MaxAmmo = 1;
  pistol->data.ReloadTime = 0.5f;
  pistol->useAmmo = true;
  TestWeapon* rifle = MakeTemplate("Rifle");
  rifle->data.MaxAmmo = 8;
  controller->SelectWeapon(pistol);
  controller->FireWeapon({});
  ASSERT_TRUE(controller->IsReloading());
  controller->SelectWeapon(rifle);
  // The reload belongs to the controller and not to the weapon, so switching weapons is no way
  // around the wait.
  EXPECT_TRUE(controller->IsReloading());
  controller->FireWeapon({});
  EXPECT_EQ(TestWeapon::Count("use"), 1) << "still reloading";
  world.Simulate(0.55);
  EXPECT_FALSE(controller->IsReloading());
  // The refill uses the magazine size of the weapon selected when the reload ends, 8 for the
  // rifle, and not that of the pistol which began it.
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 8);
}

TEST_F(WeaponControllerTest, RemoveAmmoOfSixWithFourLeftAnnouncesZeroKeepsMinusTwoAndReloads) {
  Announcements a;
  TestWeapon* t = MakeTemplate("Shotgun");
  t->data.MaxAmmo = 10;
  t->data.BulletsPerShot = 6;
  t->data.ReloadTime = 1;
  controller->SelectWeapon(t);
  controller->SelectedWeaponCurrentAmmo = 4;
  controller->FireWeapon({});
  // useAmmo is not set, so the shot itself takes no rounds and this call removes the six: 4 - 6 =
  // -2. Listeners get the value cut off at 0, while the controller keeps the true count.
  controller->InstantiatedWeapon()->RemoveAmmo(nullptr, true);
  EXPECT_EQ(a.weaponAmmo, std::vector<int>{0});
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, -2);
  // The reload has to start at zero or below; a test for exactly zero would miss -2.
  EXPECT_TRUE(controller->IsReloading());
}

TEST_F(WeaponControllerTest, SelectionAnnouncesZoomForScopedWeaponsOnly) {
  Announcements a;
  TestWeapon* sniper = MakeTemplate("Sniper");
  sniper->IsScoped = true;
  controller->SelectWeapon(sniper);
  controller->SelectWeapon(MakeTemplate("Rocket"));
  controller->SelectWeapon(nullptr);
  // One entry for each of the three selections. Clearing the selection announces false too, which
  // takes down a zoom display left from before.
  EXPECT_EQ(a.zoom, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(a.hasAmmo.back(), false) << "no selection counts no ammunition";
}

TEST_F(WeaponControllerTest, SelectingAgainRefillsTheMagazine) {
  TestWeapon* t = MakeTemplate("Pistol");
  t->data.MaxAmmo = 6;
  t->data.MaximumInstances = -1;
  t->useAmmo = true;
  controller->SelectWeapon(t);
  controller->FireWeapon({});
  controller->FireWeapon({});
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 4);
  // Selecting the weapon that is already selected is a full selection, so the two rounds used (6 -
  // 2 = 4) come back without a reload.
  controller->SelectWeapon(t);
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 6);
}

TEST_F(WeaponControllerTest, HoldToFireMakesOneInstanceAndReusesItAcrossHolds) {
  Select("Laser", WeaponType::HOLDTOFIRE);
  for (int i = 0; i < 3; ++i)
    controller->FireWeapon({});
  Weapon* first = controller->InstantiatedWeapon();
  // Three requests initialise and use the weapon three times, though there is one instance. The
  // init of such a weapon must therefore stand being repeated.
  EXPECT_EQ(TestWeapon::Count("init"), 3);
  EXPECT_EQ(TestWeapon::Count("use"), 3);
  // Stopping ends the firing state but leaves the instance in the scene, where the next hold picks
  // it up.
  controller->StopFiringWeapon();
  EXPECT_FALSE(controller->IsFiring());
  world.Step();
  ASSERT_TRUE(engine::Ref<Weapon>(first)) << "a stopped hold-to-fire instance stays";

  controller->FireWeapon({});
  EXPECT_EQ(controller->InstantiatedWeapon(), first);
  EXPECT_EQ(Live(), 1);
  // Covers the exit call as well, so no request went to a second instance.
  for (const TestWeapon::Call& c : TestWeapon::calls)
    EXPECT_EQ(c.id, first->Id());
}

TEST_F(WeaponControllerTest, HoldToFireAfterAResetWhileFiringGetsALiveInstance) {
  Select("Laser", WeaponType::HOLDTOFIRE);
  controller->FireWeapon({});
  ASSERT_TRUE(controller->IsFiring());
  // Removal merely queues the destruction, so the old instance still exists at the next request.
  // The controller must forget it here, or it would fire an object about to vanish.
  controller->RemoveAllWeapons();
  controller->FireWeapon({});
  Weapon* fresh = controller->InstantiatedWeapon();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->GetSceneObject().IsDestroyQueued());
  // The step carries out queued destructions; an instance that survives it is really the new one.
  world.Step();
  EXPECT_TRUE(engine::Ref<Weapon>(fresh));
  controller->FireWeapon({});
  EXPECT_EQ(controller->InstantiatedWeapon(), fresh);
}

TEST_F(WeaponControllerTest, DetonationUsesEveryChargeInLaunchOrderInOneFrame) {
  TestWeapon* t = Select("Charge", WeaponType::REMOTE);
  // Raised from the default of one so that three charges can lie in the scene together.
  t->data.MaximumInstances = 3;
  for (int i = 0; i < 3; ++i)
    controller->FireWeapon({});
  EXPECT_EQ(TestWeapon::Count("init"), 3);
  EXPECT_EQ(TestWeapon::Count("use"), 0) << "a remote charge is used only at detonation";
  ASSERT_EQ(controller->ActiveRemoteWeaponsInScene().size(), 3u);
  // Ids are kept because they can still be looked up after the objects are destroyed, when a
  // pointer could not be used.
  std::vector<engine::ObjectId> launched;
  for (const auto& w : controller->ActiveRemoteWeaponsInScene())
    launched.push_back(w->Id());

  // Whatever is selected at the moment of detonation.
  controller->SelectWeapon(nullptr);
  // Drops the records of the launches, so that the detonation starts at index 0.
  TestWeapon::calls.clear();
  controller->DetonateRemoteWeapon();
  // Three charges give a use and an exit each. Charge i fills entries 2i and 2i + 1, so the second
  // charge is at 2 and 3: one charge is finished before the next begins.
  ASSERT_EQ(TestWeapon::calls.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(TestWeapon::calls[2 * i].what, "use");
    EXPECT_EQ(TestWeapon::calls[2 * i].id, launched[i]);
    EXPECT_EQ(TestWeapon::calls[2 * i + 1].what, "exit");
    EXPECT_EQ(TestWeapon::calls[2 * i + 1].id, launched[i]);
    EXPECT_EQ(TestWeapon::calls[2 * i].frame, TestWeapon::calls[0].frame);
  }
  // The controller's lists are empty at once, while the objects themselves last until the end of
  // the frame.
  EXPECT_TRUE(controller->ActiveRemoteWeaponsInScene().empty());
  EXPECT_TRUE(controller->ActiveWeaponsInScene().empty());
  world.Step();
  for (engine::ObjectId id : launched)
    EXPECT_EQ(engine::Object::Resolve(id), nullptr) << "destroyed at the end of the frame";

  controller->DetonateRemoteWeapon();
  EXPECT_EQ(TestWeapon::calls.size(), 6u) << "nothing left to detonate";
}

TEST_F(WeaponControllerTest, RemoteChargesObeyTheInstanceLimit) {
  Select("Charge", WeaponType::REMOTE);
  controller->FireWeapon({});
  // Remote charges are kept in a list of their own, but the second is refused under the default
  // limit like that of other weapons.
  controller->FireWeapon({});
  EXPECT_EQ(controller->ActiveRemoteWeaponsInScene().size(), 1u);
}

TEST_F(WeaponControllerTest, ControllableLaunchAnnouncesZoomAndIsNotUsed) {
  Announcements a;
  Select("Drone", WeaponType::CONTROLLABLE);
  controller->FireWeapon({});
  controller->FireWeapon({});
  EXPECT_EQ(TestWeapon::Count("init"), 1);
  EXPECT_EQ(TestWeapon::Count("use"), 0);
  // The false comes from selecting an unscoped weapon, the true from the launch. The second
  // request is refused by the limit and so adds no entry.
  EXPECT_EQ(a.zoom, (std::vector<bool>{false, true}));
}

TEST_F(WeaponControllerTest, RemoveAllWeaponsKeepsSelectionAndAmmunition) {
  TestWeapon* t = MakeTemplate("Grenade");
  t->data.MaxAmmo = 5;
  t->data.MaximumInstances = -1;
  t->useAmmo = true;
  controller->SelectWeapon(t);
  controller->FireWeapon({});
  controller->FireWeapon({});
  // A copy of the list, because the removal empties the controller's own.
  std::vector<engine::Ref<Weapon>> instances = controller->ActiveWeaponsInScene();
  controller->RemoveAllWeapons();
  EXPECT_EQ(controller->ActiveWeapon(), t);
  // 5 - 2 = 3: removal is not a new selection, so the magazine is not refilled.
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 3);
  EXPECT_EQ(controller->ActiveWeaponCountInScene(), 0);
  world.Step();
  for (const auto& w : instances)
    EXPECT_FALSE(w) << "destroyed";
}

TEST_F(WeaponControllerTest, RemovedPooledInstanceGoesBackToItsPoolOthersAreDestroyed) {
  TestWeapon* t = Select("Rocket");
  // Added to the template before the shot, so the copy made by the shot has the component too.
  t->GetSceneObject().AddComponent<Poolable>();
  controller->FireWeapon({});
  // Held as a Ref, which turns false once the object is destroyed; a plain pointer could not be
  // tested for that.
  engine::Ref<Weapon> instance = controller->InstantiatedWeapon();
  instance->OnExitWeapon();
  world.Step();
  EXPECT_FALSE(instance) << "a Poolable copy that never came from a pool is destroyed";
}

TEST_F(WeaponControllerTest, DamageIdRisesOncePerRequestWhateverTheOutcome) {
  TestWeapon* t = MakeTemplate("Pistol");
  t->data.MaxAmmo = 1;
  t->data.ReloadTime = 1;
  t->useAmmo = true;
  t->data.MaximumInstances = -1;
  controller->SelectWeapon(t);
  const uint64_t start = Weapon::DamageId();
  controller->FireWeapon({});  // fires and empties the magazine
  controller->FireWeapon({});  // refused: reloading
  // The reload goes on after this selection but does not hold back a weapon that counts no rounds.
  controller->SelectWeapon(MakeTemplate("Laser", WeaponType::HOLDTOFIRE));
  controller->FireWeapon({});  // counts no ammunition: fires during the reload
  // Lets the one-second reload finish before the last two requests.
  world.Simulate(1.1);
  controller->FireWeapon({});
  controller->FireWeapon({});
  // Five requests: one fired, one refused, then three from the hold-to-fire weapon. That raises
  // the id by 5 but gives 1 + 3 = 4 uses.
  EXPECT_EQ(Weapon::DamageId(), start + 5);
  EXPECT_EQ(TestWeapon::Count("use"), 4) << "only the request during the reload was refused";
}

TEST_F(WeaponControllerTest, EmptyingTheMagazineOfAHoldToFireWeaponStopsItUntilTheRefill) {
  TestWeapon* t = MakeTemplate("Minigun", WeaponType::HOLDTOFIRE);
  t->data.MaxAmmo = 2;
  t->data.ReloadTime = 0.2f;
  t->useAmmo = true;
  controller->SelectWeapon(t);
  controller->FireWeapon({});
  EXPECT_TRUE(controller->IsFiring());
  // The second shot takes the last round. The reload it starts stops the instance, which gets its
  // exit call without a StopFiringWeapon from the test.
  controller->FireWeapon({});
  EXPECT_TRUE(controller->IsReloading());
  EXPECT_FALSE(controller->IsFiring()) << "the reload stops the running instance";
  EXPECT_EQ(TestWeapon::Count("exit"), 1);
  controller->FireWeapon({});
  // Still 2, as the request during the reload was refused.
  EXPECT_EQ(TestWeapon::Count("use"), 2);
  world.Simulate(0.25);
  controller->FireWeapon({});
  EXPECT_EQ(TestWeapon::Count("use"), 3);
  // The stop for the reload kept the instance, so firing resumed with it and not with a second
  // copy.
  EXPECT_EQ(Live(), 1);
}

}  // namespace
}  // namespace Brakkon::test
