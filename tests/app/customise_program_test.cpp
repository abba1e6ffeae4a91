// Weapon customisation in the shipped program, driven headless through the HUD (the weapon
// panel, the Customise button, the window's sliders and buttons) and read back from the event
// log: a rocket tuned to a wider blast breaks more of the room than the default one fired at
// the same spot; a grenade's tuning reaches its blast; a weapon that may not be tuned shows
// no Customise button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/room_script_run.h"

namespace {

using Brakkon::test::All;
using Brakkon::test::Event;
using Brakkon::test::Field;
using Brakkon::test::First;
using Brakkon::test::RunRoom;

/// Opens the Customise window for the selected weapon, sets both sliders, applies and closes.
std::string Customise(double at, double force, double radius) {
  auto t = [at](double dt) { return std::to_string(at + dt); };
  return R"({"at": )" + t(0) + R"(, "do": "tap", "ui": "Customise"},
    {"at": )" +
         t(1.0) + R"(, "do": "drag", "ui": "ForceSlider", "value": )" + std::to_string(force) +
         R"(},
    {"at": )" +
         t(1.2) + R"(, "do": "drag", "ui": "RadiusSlider", "value": )" + std::to_string(radius) +
         R"(},
    {"at": )" +
         t(1.4) + R"(, "do": "tap", "ui": "CustomiseApply"},
    {"at": )" +
         t(1.6) + R"(, "do": "tap", "ui": "CustomiseClose"},)";
}

/// What a blast did to the room: things broken, panes shattered, dummies knocked down.
int Damage(const std::vector<Event>& events) {
  return static_cast<int>(All(events, "breakable_broken").size() +
                          All(events, "glass_fractured").size() +
                          All(events, "character_ragdoll").size());
}

const char* kSelectRocket = R"(
    {"at": 0.4, "do": "tap", "ui": "Explosives"},
    {"at": 0.6, "do": "tap", "ui": "Rocket"},)";
const char* kFireAndQuit = R"(
    {"at": 4.0, "do": "tap", "world": [0.4, 0.9, 2.6]},
    {"at": 8.0, "do": "quit"}])";

TEST(CustomiseProgram, ARocketTunedToAWiderBlastBreaksMoreThanTheDefaultOne) {
  const std::vector<Event> plain = RunRoom(std::string("[") + kSelectRocket + kFireAndQuit);
  const std::vector<Event> wide =
      RunRoom(std::string("[") + kSelectRocket + Customise(0.8, 1200, 6) + kFireAndQuit);

  const Event* customised = First(wide, "customised");
  ASSERT_NE(customised, nullptr);
  EXPECT_EQ(Field(customised->line, "weapon"), "Rocket");
  EXPECT_EQ(std::stod(Field(customised->line, "radius")), 6);
  // A finger sets a slider to the nearest pixel: within 1 % of its range.
  EXPECT_NEAR(std::stod(Field(customised->line, "force")), 1200, 27);
  EXPECT_EQ(First(plain, "customised"), nullptr);

  const Event* plainBlast = First(plain, "explosion");
  const Event* wideBlast = First(wide, "explosion");
  ASSERT_NE(plainBlast, nullptr);
  ASSERT_NE(wideBlast, nullptr);
  EXPECT_EQ(std::stod(Field(plainBlast->line, "radius")), 3) << "the rocket's own radius";
  EXPECT_EQ(std::stod(Field(wideBlast->line, "radius")), 6);
  EXPECT_GT(Damage(wide), Damage(plain))
      << "plain: " << Damage(plain) << ", wide: " << Damage(wide);
}

TEST(CustomiseProgram, AGrenadesTuningReachesItsBlastAndStaysForItsNextThrow) {
  const std::vector<Event> events = RunRoom(R"([
    {"at": 0.4, "do": "tap", "ui": "Explosives"},
    {"at": 0.6, "do": "tap", "ui": "Grenade"},)" +
                                            Customise(0.8, 400, 1.5) + R"(
    {"at": 3.0, "do": "tap", "ui": "Rocket"},
    {"at": 3.2, "do": "tap", "ui": "Grenade"},
    {"at": 3.6, "do": "tap", "world": [0.4, 0.1, 2.6]},
    {"at": 9.0, "do": "quit"}])");
  ASSERT_EQ(All(events, "customised").size(), 1u);
  const Event* blast = First(events, "explosion");
  ASSERT_NE(blast, nullptr);
  const Event* customised = First(events, "customised");
  EXPECT_NEAR(std::stod(Field(blast->line, "radius")), 1.5, 0.05);
  EXPECT_NEAR(std::stod(Field(blast->line, "force")), 400, 28);
  EXPECT_EQ(Field(blast->line, "radius"), Field(customised->line, "radius"))
      << "the blast uses exactly what was applied";
}

TEST(CustomiseProgram, AWeaponThatMayNotBeTunedShowsNoCustomiseButton) {
  // The pistol is in hand when the room starts.
  const std::vector<Event> events = RunRoom(R"([
    {"at": 0.5, "do": "tap", "ui": "Customise"},
    {"at": 1.5, "do": "drag", "ui": "ForceSlider", "value": 1},
    {"at": 2.0, "do": "quit"}])",
                                            1, true);
  EXPECT_EQ(First(events, "customised"), nullptr);
  EXPECT_TRUE(All(events, "ui_pressed").empty());
}

}  // namespace
