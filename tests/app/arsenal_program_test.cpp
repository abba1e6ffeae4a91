// The arsenal in the shipped program, driven headless by scripts through the real input path
// (taps on the weapon buttons by name, holds by press, move and release), read back from the
// event log: each weapon used in the furnished room, and a reset in the middle of each that
// leaves nothing of it behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/room_script_run.h"

namespace {

using Brakkon::test::All;
using Brakkon::test::Event;
using Brakkon::test::Field;
using Brakkon::test::First;
using Brakkon::test::RunRoom;

TEST(ArsenalProgramTest, MinigunFiresWhileHeldAndShotgunThrowsAVolley) {
  const auto events = RunRoom(R"([
      {"at": 0.2, "do": "tap", "ui": "Guns"},
      {"at": 0.3, "do": "tap", "ui": "Minigun"},
      {"at": 0.6, "do": "press", "x": 0.45, "y": 0.5},
      {"at": 0.9, "do": "move", "x": 0.55, "y": 0.55},
      {"at": 1.6, "do": "release"},
      {"at": 2.0, "do": "tap", "ui": "Shotgun"},
      {"at": 2.2, "do": "tap", "x": 0.5, "y": 0.5},
      {"at": 3.0, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const Event* selected = First(events, "weapon_selected", "Minigun");
  ASSERT_NE(selected, nullptr) << "the button selected it";
  const auto minigun = All(events, "bullet_launched", "Minigun");
  // One second held: a shot every 0.06 s (rate 0.05 in steps of 0.02), two bullets each.
  EXPECT_GE(minigun.size(), 30u);
  EXPECT_LE(minigun.size(), 36u);
  EXPECT_GE(minigun.front()->t, 0.6);
  EXPECT_LE(minigun.back()->t, 1.62) << "stops at the release";
  const Event* spinDown = nullptr;
  for (const Event* s : All(events, "sound"))
    if (s->Has("minigun_spin_down")) spinDown = s;
  ASSERT_NE(spinDown, nullptr);
  EXPECT_GE(spinDown->t, 1.6);
  const auto shotgun = All(events, "bullet_launched", "Shotgun");
  ASSERT_EQ(shotgun.size(), 8u);
  EXPECT_EQ(shotgun.front()->frame, shotgun.back()->frame) << "one volley";
  EXPECT_NE(First(events, "bullet_hole"), nullptr);
}

TEST(ArsenalProgramTest, EachChargeLandsWhereAimedAndGoesOffAsItShould) {
  const auto events = RunRoom(R"([
      {"at": 0.2, "do": "tap", "ui": "Explosives"},
      {"at": 0.3, "do": "tap", "ui": "Grenade"},
      {"at": 0.5, "do": "tap", "world": [0, 0, 2]},
      {"at": 0.7, "do": "tap", "ui": "StickyBomb"},
      {"at": 0.9, "do": "tap", "world": [-4.9, 1.5, 1]},
      {"at": 1.1, "do": "tap", "ui": "ImpactBomb"},
      {"at": 1.3, "do": "tap", "world": [3, 0, 0]},
      {"at": 4.5, "do": "tap", "ui": "RemoteBomb"},
      {"at": 4.7, "do": "tap", "world": [1.5, 0, 1]},
      {"at": 4.9, "do": "tap", "world": [-1.5, 0, 1]},
      {"at": 6.5, "do": "tap", "ui": "Detonate"},
      {"at": 7.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  auto landedNear = [&](const std::string& weapon, float x, float z) {
    const Event* landed = First(events, "throwable_landed", weapon);
    if (!landed) return false;
    const std::string p = Field(landed->line, "position");  // "[x"
    const float lx = std::stof(p.substr(1));
    const std::string rest = landed->line.substr(landed->line.find("\"position\":[") + 12);
    const float lz = std::stof(rest.substr(rest.rfind(',', rest.find(']')) + 1));
    return std::abs(lx - x) < 0.6f && std::abs(lz - z) < 0.6f;
  };
  // The grenade: where aimed, then its fuse of 2.5 s from the first contact.
  EXPECT_TRUE(landedNear("Grenade", 0, 2));
  const Event* grenadeLanded = First(events, "throwable_landed", "Grenade");
  ASSERT_NE(grenadeLanded, nullptr);
  const Event* grenadeGone = First(events, "weapon_removed", "Grenade");
  ASSERT_NE(grenadeGone, nullptr);
  EXPECT_NEAR(grenadeGone->t - grenadeLanded->t, 2.5, 0.05);
  // The sticky charge holds on to the brick wall where it struck (a wall without a body:
  // frozen in place) and goes off 2 s later.
  const Event* stickyLanded = First(events, "throwable_landed", "StickyBomb");
  ASSERT_NE(stickyLanded, nullptr);
  EXPECT_EQ(Field(stickyLanded->line, "on"), "Voxel Wall");
  const Event* stuck = First(events, "charge_stuck", "StickyBomb");
  ASSERT_NE(stuck, nullptr);
  EXPECT_EQ(Field(stuck->line, "to"), "");
  const Event* stickyGone = First(events, "weapon_removed", "StickyBomb");
  ASSERT_NE(stickyGone, nullptr);
  EXPECT_NEAR(stickyGone->t - stuck->t, 2.0, 0.05);
  // The impact charge explodes in the frame it lands.
  const Event* impactLanded = First(events, "throwable_landed", "ImpactBomb");
  ASSERT_NE(impactLanded, nullptr);
  bool impactExploded = false;
  for (const Event* e : All(events, "explosion"))
    impactExploded = impactExploded || e->frame == impactLanded->frame;
  EXPECT_TRUE(impactExploded);
  // Two remote charges armed; Detonate sets both off in one frame.
  EXPECT_EQ(All(events, "charge_armed").size(), 2u);
  const Event* pressed = First(events, "detonate_pressed");
  ASSERT_NE(pressed, nullptr);
  const auto remoteGone = All(events, "weapon_removed", "RemoteBomb");
  ASSERT_EQ(remoteGone.size(), 2u);
  EXPECT_EQ(remoteGone[0]->frame, pressed->frame);
  EXPECT_EQ(remoteGone[1]->frame, pressed->frame);
  int explosionsThen = 0;
  for (const Event* e : All(events, "explosion"))
    explosionsThen += e->frame == pressed->frame;
  EXPECT_GE(explosionsThen, 2);
}

TEST(ArsenalProgramTest, BlackHolePullsForItsPulsesAndTheEarthquakeRocksTheRoom) {
  const auto events = RunRoom(R"([
      {"at": 0.2, "do": "tap", "ui": "Explosives"},
      {"at": 0.3, "do": "tap", "ui": "BlackHole"},
      {"at": 0.5, "do": "tap", "world": [0, 0, 1.5]},
      {"at": 6.9, "do": "tap", "ui": "Misc"},
      {"at": 7.0, "do": "tap", "ui": "Rock"},
      {"at": 7.2, "do": "tap", "world": [2, 0, 2]},
      {"at": 7.4, "do": "tap", "ui": "Advanced"},
      {"at": 7.5, "do": "tap", "ui": "Earthquake"},
      {"at": 7.7, "do": "tap", "x": 0.8, "y": 0.7},
      {"at": 15.0, "do": "quit"}])",
                              3);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const auto pulses = All(events, "black_hole_pulse");
  ASSERT_EQ(pulses.size(), 37u);
  EXPECT_GT(std::stoi(Field(pulses.front()->line, "bodies")), 10) << "pulls what is around";
  const Event* holeGone = First(events, "weapon_removed", "BlackHole");
  ASSERT_NE(holeGone, nullptr);
  EXPECT_EQ(holeGone->frame, pulses.back()->frame);
  EXPECT_TRUE(All(events, "character_ragdoll").size() > 0) << "dummies pulled over";
  EXPECT_NE(First(events, "weapon_removed", "Rock"), nullptr);

  const Event* quake = First(events, "earthquake_started");
  ASSERT_NE(quake, nullptr);
  const auto quakePulses = All(events, "earthquake_pulse");
  EXPECT_EQ(quakePulses.size(), 8u);
  int staggerOn = 0, staggerOff = 0;
  for (const Event* s : All(events, "character_stagger"))
    (s->Has("\"on\":true") ? staggerOn : staggerOff)++;
  EXPECT_GT(staggerOn, 0);
  EXPECT_EQ(staggerOn, staggerOff) << "every dummy stops staggering at the end";
  const Event* quakeGone = First(events, "weapon_removed", "Earthquake");
  ASSERT_NE(quakeGone, nullptr);
  EXPECT_NEAR(quakeGone->t - quake->t, 6.0, 0.05);
}

// A reset in the middle of each weapon's work: after room_reset nothing of it happens.
struct ResetCase {
  const char* name;
  const char* steps;  // select and fire; the reset comes at 3 s
  std::vector<const char*> afterReset;
  const char* stepsAfterReset = nullptr;
};

class ArsenalResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ArsenalResetTest, LeavesNothingBehind) {
  std::string steps = std::string("[") + GetParam().steps + R"(, {"at": 3.0, "do": "reset"})";
  if (GetParam().stepsAfterReset) steps += std::string(", ") + GetParam().stepsAfterReset;
  steps += R"(, {"at": 9.0, "do": "quit"}])";
  // A tap on the Detonate button after the reset finds it hidden: the step is refused.
  const auto events = RunRoom(steps, 1, true);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const Event* reset = First(events, "room_reset");
  ASSERT_NE(reset, nullptr);
  for (const Event& e : events) {
    if (e.frame < reset->frame || (e.frame == reset->frame && &e <= reset)) continue;
    for (const char* forbidden : GetParam().afterReset)
      EXPECT_NE(e.event, forbidden) << "after the reset: " << e.line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, ArsenalResetTest,
    ::testing::Values(
        // The finger slides from the room onto the reset button, which stops the minigun;
        // its rounds still in flight at the reset strike nothing afterwards.
        ResetCase{
            "HeldMinigun",
            R"({"at": 0.2, "do": "tap", "ui": "Guns"},{"at": 0.3, "do": "tap", "ui": "Minigun"},
                     {"at": 0.6, "do": "press", "x": 0.5, "y": 0.5},
                     {"at": 2.98, "do": "move", "ui": "Reset"})",
            {"bullet_launched", "bullet_hole"},
            R"({"at": 3.2, "do": "release"})"},
        ResetCase{
            "GrenadeFuse",
            R"({"at": 0.2, "do": "tap", "ui": "Explosives"},{"at": 0.3, "do": "tap", "ui": "Grenade"},
                     {"at": 2.2, "do": "tap", "world": [0, 0, 2]})",
            {"explosion"}},
        ResetCase{
            "StickyFuse",
            R"({"at": 0.2, "do": "tap", "ui": "Explosives"},{"at": 0.3, "do": "tap", "ui": "StickyBomb"},
                     {"at": 2.2, "do": "tap", "world": [-4.9, 1.5, 1]})",
            {"explosion"}},
        ResetCase{
            "ArmedRemoteCharges",
            R"({"at": 0.2, "do": "tap", "ui": "Explosives"},{"at": 0.3, "do": "tap", "ui": "RemoteBomb"},
                     {"at": 0.6, "do": "tap", "world": [1, 0, 1]},
                     {"at": 4.0, "do": "tap", "ui": "Detonate"})",
            {"explosion", "detonate_pressed"}},
        ResetCase{
            "BlackHolePull",
            R"({"at": 0.2, "do": "tap", "ui": "Explosives"},{"at": 0.3, "do": "tap", "ui": "BlackHole"},
                     {"at": 0.5, "do": "tap", "world": [0, 0, 1.5]})",
            {"black_hole_pulse"}},
        ResetCase{
            "Earthquake",
            R"({"at": 0.2, "do": "tap", "ui": "Advanced"},{"at": 0.3, "do": "tap", "ui": "Earthquake"},
                     {"at": 0.5, "do": "tap", "x": 0.5, "y": 0.5})",
            {"earthquake_pulse", "character_stagger"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
