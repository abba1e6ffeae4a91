// The weapon customisation: the store, the bounds, the HUD's Customise button following the
// selected weapon, and its window (defaults, stored values, apply, the weapon controller).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "engine/ui/slider.h"
#include "tests/support/stand_in_weapon.h"
#include "ui/tweens.h"
#include "ui/ui_customise.h"
#include "ui/ui_factory.h"
#include "ui/ui_weapon_buttons.h"
#include "weapons/customisation_controller.h"
#include "weapons/weapon_controller.h"

namespace Brakkon::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The defaults 1200 and 3 lie strictly between their bounds, so a test can tell a default from a
// value that was held at either end.
WeaponData RocketLike() {
  WeaponData data;
  data.Force = 1200;
  data.Radius = 3;
  data.MinForce = 300;
  data.MaxForce = 3000;
  data.MinRadius = 1;
  data.MaxRadius = 6;
  return data;
}

struct BoundsCase {
  const char* name;
  CustomisationValues in;
  CustomisationValues out;
};

class ClampToBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ClampToBoundsTest, HoldsTheValuesToTheWeaponsSliderBounds) {
  const BoundsCase& c = GetParam();
  const CustomisationValues v = ClampToBounds(RocketLike(), c.in);
  EXPECT_FLOAT_EQ(v.Force, c.out.Force);
  EXPECT_FLOAT_EQ(v.Radius, c.out.Radius);
}

// NaN compares false with every number, so comparisons with the bounds alone would not catch it;
// the last case expects the weapon's own 1200 and 3 instead of a bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClampToBoundsTest,
    ::testing::Values(BoundsCase{"Inside", {400, 2.5f}, {400, 2.5f}},
                      BoundsCase{"AtTheEnds", {300, 6}, {300, 6}},
                      BoundsCase{"Below", {0, -4}, {300, 1}},
                      BoundsCase{"Above", {9000, 60}, {3000, 6}},
                      BoundsCase{"NotANumberIsTheDefault", {kNaN, kNaN}, {1200, 3}}),
    [](const ::testing::TestParamInfo<BoundsCase>& p) { return std::string(p.param.name); });

// The radius 5 is below the minimum 8 and above the maximum 2, so the result shows which bound
// wins. std::clamp has undefined behaviour when the lower bound is above the upper one, so such
// data needs care in ClampToBounds.
TEST(ClampToBounds, BoundsTheWrongWayRoundHoldAtTheMaximumWithoutFault) {
  WeaponData data = RocketLike();
  data.MinRadius = 8;
  data.MaxRadius = 2;
  EXPECT_FLOAT_EQ(ClampToBounds(data, {400, 5}).Radius, 2);
}

// Builds the store, the weapon controller, three weapons and the HUD in one world, then runs a
// frame before the test body starts. Each test gets its own set, so stored values do not carry
// over from one test to the next through these objects.
class CustomiseTest : public ::testing::Test {
 protected:
  CustomiseTest() {
    store = world.Spawn("Customisation Controller")->AddComponent<CustomisationController>();
    controller = world.Spawn("Weapon Controller")->AddComponent<WeaponController>();
    rocket = MakeWeapon("Rocket", CustomisationOption::THROWABLE);
    grenade = MakeWeapon("Grenade", CustomisationOption::THROWABLE);
    // Differs from the rocket's 1200, so the force slider tells which weapon the window shows; the
    // radius is 3 for both and cannot.
    grenade->data.Force = 1000;
    // Has the same data as the rocket, so only the option can be what keeps the pistol from being
    // tuned.
    pistol = MakeWeapon("Pistol", CustomisationOption::DISABLED);
    engine::SceneObject* canvas = ui::MakeCanvas(world.Spawn("HUD"), 10);
    engine::SceneObject* left = ui::MakeElement(*canvas, "Left Panel", {});
    hud = ui::MakeCustomisation(*left, *canvas);
    window = hud->throwableCustomisation.Get();
    world.Step();
  }
  ~CustomiseTest() override = default;

  StandInWeapon* MakeWeapon(const std::string& name, CustomisationOption option) {
    auto* w = world.Spawn(name)->AddComponent<StandInWeapon>();
    w->data = RocketLike();
    w->data.CustomisationOption = option;
    return w;
  }
  /// What a press of the weapon's HUD button announces.
  void Announce(Weapon* w) {
    // Selecting and announcing are separate steps: SelectWeapon changes the weapon in hand, and
    // the event is what the HUD hears. Tests that call only one of them rely on that difference.
    controller->SelectWeapon(w);
    UIButtonWeapon::onCustomisableWeaponSelectedE.Raise(w);
  }
  bool ButtonShown() const { return hud->customisationButton->IsActiveSelf(); }
  void Open() {
    hud->OpenCustomisationPane();
    // Sixty frames of a sixtieth of a second give the window's transition one second to finish
    // before its state is checked.
    world.Step(60);
  }
  float ForceShown() const { return window->forceSlider->GetValue(); }
  float RadiusShown() const { return window->radiusSlider->GetValue(); }

  engine::testing::TestWorld world{1.0 / 60.0};
  CustomisationController* store = nullptr;
  WeaponController* controller = nullptr;
  StandInWeapon *rocket = nullptr, *grenade = nullptr, *pistol = nullptr;
  UICustomisation* hud = nullptr;
  UICustomisationThrowable* window = nullptr;
};

// A second pair for the same weapon replaces the first, hence a count of 1 and a force of 500. A
// null weapon adds no entry, and asking for a weapon that has none yields zeros.
TEST_F(CustomiseTest, TheStoreKeepsOnePairPerWeaponAndNothingForNoWeapon) {
  EXPECT_FALSE(store->CustomisationExists(nullptr));
  EXPECT_FALSE(store->CustomisationExists(rocket));
  const CustomisationValues none = store->GetCustomisationValues(rocket);
  EXPECT_EQ(none.Force, 0);
  EXPECT_EQ(none.Radius, 0);
  store->AddToCustomisation(rocket, {400, 3});
  store->AddToCustomisation(rocket, {500, 4});
  store->AddToCustomisation(nullptr, {1, 1});
  EXPECT_EQ(store->StoredCount(), 1);
  EXPECT_FLOAT_EQ(store->GetCustomisationValues(rocket).Force, 500);
  EXPECT_FALSE(store->CustomisationExists(grenade));
}

TEST_F(CustomiseTest, SelectingAWeaponHandsItsStoredValuesToTheController) {
  store->AddToCustomisation(rocket, {400, 5});
  controller->SelectWeapon(rocket);
  EXPECT_TRUE(controller->customisationValuesAvailable);
  // The weapon in hand reports the stored 5 in place of the 3 in its data; the grenade below, with
  // nothing stored, falls back on its data.
  EXPECT_FLOAT_EQ(rocket->Radius(), 5);
  EXPECT_FLOAT_EQ(rocket->Force(), 400);
  controller->SelectWeapon(grenade);
  EXPECT_FALSE(controller->customisationValuesAvailable) << "the grenade has none stored";
  EXPECT_FLOAT_EQ(grenade->Radius(), 3);
}

TEST_F(CustomiseTest, TheButtonShowsOnlyForWeaponsThatMayBeTuned) {
  EXPECT_FALSE(ButtonShown()) << "the starting selection was none";
  Announce(rocket);
  EXPECT_TRUE(ButtonShown());
  EXPECT_FALSE(hud->spacer->IsActiveSelf());
  Announce(pistol);
  EXPECT_FALSE(ButtonShown());
  EXPECT_TRUE(hud->spacer->IsActiveSelf());
  // The grenade brings the button back first, so that the null after it has a shown state to keep.
  // Straight after the pistol, a kept state and a hidden button would look the same.
  UIButtonWeapon::onCustomisableWeaponSelectedE.Raise(grenade);
  UIButtonWeapon::onCustomisableWeaponSelectedE.Raise(nullptr);
  EXPECT_TRUE(ButtonShown()) << "a deselection keeps the last state";
  // Opening for a weapon that may not be tuned does nothing.
  Announce(pistol);
  // Open also runs its sixty frames, so the window is found closed after it had time to open, not
  // merely because the check came early.
  Open();
  EXPECT_FALSE(window->windowTween->IsOpen());
}

TEST_F(CustomiseTest, AWindowNeverAppliedShowsTheDataDefaultsWithinTheDataBounds) {
  Announce(rocket);
  Open();
  EXPECT_TRUE(window->windowTween->IsOpen());
  EXPECT_EQ(window->CustomisedWeapon(), rocket);
  EXPECT_FLOAT_EQ(ForceShown(), 1200);
  EXPECT_FLOAT_EQ(RadiusShown(), 3);
  EXPECT_FLOAT_EQ(window->forceSlider->GetMinValue(), 300);
  EXPECT_FLOAT_EQ(window->forceSlider->GetMaxValue(), 3000);
  EXPECT_FLOAT_EQ(window->radiusSlider->GetMinValue(), 1);
  EXPECT_FLOAT_EQ(window->radiusSlider->GetMaxValue(), 6);
  EXPECT_EQ(window->forceValue->text, "1200");
  EXPECT_EQ(window->radiusValue->text, "3.0 m");
  // 4.25 is exact in binary and lies halfway between two one-decimal numbers; rounding half to
  // even gives 4.2, not 4.3.
  window->radiusSlider->SetValue(4.25f);
  EXPECT_EQ(window->radiusValue->text, "4.2 m") << "the number follows the slider";
  // A slider moved past its end stops there, so nothing outside the bounds is applied.
  window->forceSlider->SetValue(99999);
  window->radiusSlider->SetValue(-5);
  // ClosePane is what Apply calls: it stores the values the sliders hold, here 3000 and 1 after
  // both were stopped at their ends.
  window->ClosePane();
  EXPECT_FLOAT_EQ(store->GetCustomisationValues(rocket).Force, 3000);
  EXPECT_FLOAT_EQ(store->GetCustomisationValues(rocket).Radius, 1);
}

TEST_F(CustomiseTest, ApplyStoresHandsOverAndLogsAndAReopenedWindowShowsTheValues) {
  // Must exist before the values are applied, so that the logged event falls within its lifetime.
  engine::testing::EventLogCapture events;
  Announce(rocket);
  Open();
  window->forceSlider->SetValue(400);
  window->radiusSlider->SetValue(3.5f);
  EXPECT_FALSE(store->CustomisationExists(rocket)) << "nothing is stored before Apply";
  window->ClosePane();
  EXPECT_TRUE(controller->customisationValuesAvailable);
  EXPECT_FLOAT_EQ(rocket->Force(), 400);
  EXPECT_FLOAT_EQ(rocket->Radius(), 3.5f);
  EXPECT_TRUE(window->windowTween->IsOpen()) << "Apply leaves the window open";
  // An ASSERT, because the next line reads the first element and must not run on an empty list.
  ASSERT_EQ(events.Events("customised").size(), 1u);
  const std::string line = events.Events("customised")[0];
  EXPECT_NE(line.find("\"weapon\":\"Rocket\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"force\":400"), std::string::npos) << line;
  EXPECT_NE(line.find("\"radius\":3.5"), std::string::npos) << line;

  // Another weapon and back: the window and the controller find the stored values.
  Announce(grenade);
  // Called without the frames that Open runs: the sliders must hold the new weapon's values at
  // once, without waiting for a transition.
  hud->OpenCustomisationPane();
  EXPECT_FLOAT_EQ(ForceShown(), 1000);
  Announce(rocket);
  hud->OpenCustomisationPane();
  EXPECT_FLOAT_EQ(ForceShown(), 400);
  EXPECT_FLOAT_EQ(RadiusShown(), 3.5f);
  EXPECT_TRUE(controller->customisationValuesAvailable);
  EXPECT_FLOAT_EQ(controller->customisationValues.Force, 400);
}

TEST_F(CustomiseTest, DefaultsThenApplyStoresTheDataDefaults) {
  store->AddToCustomisation(rocket, {400, 5});
  Announce(rocket);
  Open();
  // Moves only the sliders; the store keeps 400 and 5 until ClosePane.
  window->OnDefaultButtonPressed();
  EXPECT_FLOAT_EQ(ForceShown(), 1200);
  EXPECT_FLOAT_EQ(RadiusShown(), 3);
  EXPECT_FLOAT_EQ(store->GetCustomisationValues(rocket).Radius, 5) << "not stored yet";
  window->ClosePane();
  // A missing entry would read as 0, so 1200 shows that applying defaults stores them as a pair of
  // their own and does not erase the entry.
  EXPECT_FLOAT_EQ(store->GetCustomisationValues(rocket).Force, 1200);
  EXPECT_FLOAT_EQ(store->GetCustomisationValues(rocket).Radius, 3);
}

TEST_F(CustomiseTest, ApplyingForAWeaponNotInHandLeavesTheWeaponInHandAlone) {
  Announce(rocket);
  Open();
  // The selection changed without the HUD hearing of it (a script or a key did it).
  controller->SelectWeapon(grenade);
  // The window still edits the rocket though the grenade is in hand. Applying stores 6 for the
  // rocket and must not pass it to the controller, which would change the grenade's 3; the rocket
  // gets it when it is next selected.
  window->radiusSlider->SetValue(6);
  window->ClosePane();
  EXPECT_FALSE(controller->customisationValuesAvailable);
  EXPECT_FLOAT_EQ(grenade->Radius(), 3);
  controller->SelectWeapon(rocket);
  EXPECT_FLOAT_EQ(rocket->Radius(), 6);
}

TEST_F(CustomiseTest, AnOpenWindowFollowsTheNextWeaponAndClosesForOneThatMayNotBeTuned) {
  Announce(rocket);
  Open();
  window->forceSlider->SetValue(2500);
  // No call to Open follows: the announcement alone refills the open window, and the unapplied
  // 2500 is dropped.
  Announce(grenade);
  EXPECT_EQ(window->CustomisedWeapon(), grenade);
  EXPECT_FLOAT_EQ(ForceShown(), 1000) << "the grenade's own default";
  EXPECT_FALSE(store->CustomisationExists(rocket)) << "leaving unapplied keeps nothing";
  Announce(pistol);
  world.Step(60);
  EXPECT_FALSE(window->windowTween->IsOpen());
}

TEST_F(CustomiseTest, TheWindowsCloseButtonClosesWithoutApplying) {
  Announce(rocket);
  Open();
  window->forceSlider->SetValue(2000);
  // Closes through the tween and not through ClosePane, so the 2000 on the slider never reaches
  // the store.
  window->windowTween->TriggerTransition(true);
  world.Step(60);
  EXPECT_FALSE(window->windowTween->IsOpen());
  EXPECT_FALSE(store->CustomisationExists(rocket));
}

}  // namespace
}  // namespace Brakkon::test
