// The second half of the arsenal in the furnished room, as a player uses it: each weapon
// run on a script, and a reset in the middle of each that leaves nothing of it behind.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/arsenal/room_run.h"

namespace Brakkon::test {
namespace {

// Events a weapon makes while it is at work; none may come after the reset that ends it.
bool AtWork(const nlohmann::json& e) {
  static const char* const kNames[] = {"laser_started", "attractor_started", "ripper_bounce",
                                       "ripper_stuck",  "tornado_caught",    "portal_passed"};
  for (const char* name : kNames)
    if (e.value("event", "") == name) return true;
  return false;
}

void NothingAtWorkAfter(const Events& events, long frame) {
  for (const nlohmann::json& e : events)
    if (e.value("frame", 0L) > frame) {
      EXPECT_FALSE(AtWork(e)) << e.dump();
    }
}

// A laser held across the brick wall: it melts a groove (the wall is re-meshed frame after
// frame) and breaks what the beam crosses on the way; the release stops it.
TEST(ArsenalProgramTest, ALaserHeldAcrossTheBrickWallCutsItAndBreaksWhatItCrosses) {
  const Events events = RunRoom("laser", 1, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Laser"},
      {"at": 0.6, "do": "press", "world": [-4.35, 1.2, 0.5]},
      {"at": 1.2, "do": "move", "world": [-4.35, 1.4, 1.5]},
      {"at": 1.8, "do": "move", "world": [-4.35, 1.6, 2.5]},
      {"at": 2.4, "do": "move", "world": [-4.35, 1.8, 3.5]},
      {"at": 3.0, "do": "move", "world": [-1.0, 1.0, 2.4]},
      {"at": 3.6, "do": "move", "world": [1.2, 1.9, 4.9]},
      {"at": 4.2, "do": "release"},
      {"at": 4.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const nlohmann::json* started = First(events, "laser_started");
  const nlohmann::json* stopped = First(events, "laser_stopped");
  ASSERT_TRUE(started && stopped);
  EXPECT_GT(FrameOf(stopped), FrameOf(started));
  const auto remeshed = All(events, "voxel_remeshed", [&](const nlohmann::json& e) {
    return e["frame"] >= FrameOf(started) && e["frame"] <= FrameOf(stopped);
  });
  EXPECT_GT(remeshed.size(), 60u) << "the groove is cut as the beam moves along the wall";
  EXPECT_FALSE(All(events, "breakable_broken").empty() && All(events, "glass_fractured").empty())
      << "the beam breaks what it crosses";
}

// The attractor gathers loose props and the dummies at the finger, and lets them go.
TEST(ArsenalProgramTest, TheAttractorGathersPropsAndDummiesAndLetsGo) {
  const Events events = RunRoom("attractor", 1, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Attractor"},
      {"at": 0.6, "do": "press", "world": [-0.5, 1.5, 3.0]},
      {"at": 3.0, "do": "release"},
      {"at": 4.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const nlohmann::json* started = First(events, "attractor_started");
  const nlohmann::json* stopped = First(events, "attractor_stopped");
  ASSERT_TRUE(started && stopped);
  EXPECT_GT(stopped->value("near", 0), started->value("near", 0) + 5)
      << "bodies gathered at the well";
  EXPECT_GE(All(events, "character_ragdoll").size(), 2u) << "the dummies fell and were pulled";
}

// A ripper shot at the brick wall ricochets round the room five times, counting each, and
// then drops or sticks into what it struck last; a second one, sent at a dummy, sticks into it.
TEST(ArsenalProgramTest, ARipperRicochetsFiveTimesThenDropsOrSticks) {
  const Events events = RunRoom("ripper", 1, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Ripper"},
      {"at": 0.6, "do": "tap", "world": [-4.35, 1.5, 2.5]},
      {"at": 3.0, "do": "tap", "world": [2.0, 1.0, 4.9]},
      {"at": 5.0, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const long second = FrameOf(All(events, "weapon_fired").back());
  int expected = 1;
  const nlohmann::json* end = nullptr;
  for (const nlohmann::json& e : events) {
    if (e["frame"].get<long>() >= second) break;
    const std::string name = e.value("event", "");
    if (name == "ripper_bounce") {
      EXPECT_EQ(e["count"].get<int>(), expected++) << "one by one";
    } else if (name == "ripper_dropped" || name == "ripper_stuck") {
      end = &e;
      break;
    }
  }
  EXPECT_EQ(expected, 6) << "five ricochets";
  ASSERT_NE(end, nullptr) << "then the blade fell";
  const nlohmann::json* stuck = First(events, "ripper_stuck", second);
  ASSERT_NE(stuck, nullptr);
  EXPECT_FALSE(stuck->value("what", "").empty());
}

// A tornado dropped among the furniture catches props and dummies, lets them all go when its
// ten seconds are up, and is removed three seconds later.
TEST(ArsenalProgramTest, ATornadoCarriesPropsAndDummiesThenLetsGoAndRemovesItself) {
  const Events events = RunRoom("tornado", 1, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Tornado"},
      {"at": 0.6, "do": "tap", "world": [-1.0, 0.0, 2.0]},
      {"at": 14.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const nlohmann::json* fired = First(events, "weapon_fired");
  const nlohmann::json* ended = First(events, "tornado_ended");
  ASSERT_TRUE(fired && ended);
  const auto caught = All(events, "tornado_caught");
  bool prop = false, limb = false;
  for (const nlohmann::json* e : caught) {
    const std::string name = e->value("name", "");
    limb = limb || name == "Hips" || name == "Chest";
    prop = prop || name.rfind("Can", 0) == 0 || name.rfind("Chair", 0) == 0 ||
           name.rfind("Crate", 0) == 0;
  }
  EXPECT_TRUE(prop) << "props are caught";
  EXPECT_TRUE(limb) << "and dummies";
  EXPECT_FALSE(All(events, "character_ragdoll").empty());
  for (const nlohmann::json* e : caught)
    EXPECT_LE((*e)["t"].get<double>(), (*ended)["t"].get<double>() + 3.1);
  EXPECT_FALSE(All(events, "tornado_released").empty());
  const nlohmann::json* removed = First(events, "weapon_removed", FrameOf(ended));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->value("weapon", ""), "Tornado");
  EXPECT_NEAR((*removed)["t"].get<double>() - (*fired)["t"].get<double>(), 13.0, 0.1);
}

// Two portals: the first on the floor, the second by the back wall, where it touches the
// thick glass, which shatters and is moved; a crate dropped into the first comes out of the
// second at the speed it fell with. Each new portal alternates.
TEST(ArsenalProgramTest, ACrateDroppedIntoOnePortalComesOutOfTheOther) {
  const Events events = RunRoom("portals", 1, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Portal"},
      {"at": 0.6, "do": "tap", "world": [-2.0, 0.0, 1.5]},
      {"at": 0.8, "do": "tap", "world": [2.6, 3.2, 4.99]},
      {"at": 1.2, "do": "drop", "template": "Props/Materials/WoodCrate", "world": [-1.0, 3.2, 0.5]},
      {"at": 3.0, "do": "tap", "world": [1.0, 0.0, 1.0]},
      {"at": 3.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const auto placed = All(events, "portal_placed");
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ((*placed[0])["which"], 0);
  EXPECT_EQ((*placed[1])["which"], 1);
  EXPECT_EQ((*placed[2])["which"], 0) << "the third placement moves the first";
  const auto crate = All(events, "portal_passed",
                         [](const nlohmann::json& e) { return e["name"] == "WoodCrate"; });
  ASSERT_EQ(crate.size(), 1u);
  EXPECT_EQ((*crate[0])["from"], "PortalBlue");
  EXPECT_EQ((*crate[0])["to"], "PortalOrange");
  EXPECT_GT((*crate[0])["speed"].get<double>(), 4.0) << "it fell in";
  EXPECT_NE(First(events, "portal_left"), nullptr);
  const auto glass = All(events, "portal_passed",
                         [](const nlohmann::json& e) { return e["name"] == "Thick Glass"; });
  ASSERT_EQ(glass.size(), 1u);
  EXPECT_NE(First(events, "rigid_glass_shattered"), nullptr);
}

// The reset button pressed while a hold-to-fire weapon works: the room comes back, the
// weapon is gone, and once the finger is up nothing more happens of it.
TEST(ArsenalProgramTest, AResetDuringAHeldLaserOrAttractorLeavesNothingBehind) {
  for (const char* weapon : {"Laser", "Attractor"}) {
    SCOPED_TRACE(weapon);
    const Events events = RunRoom(std::string("reset_") + weapon, 2, std::string(R"([
      {"at": 0.5, "do": "select_weapon", "name": ")") + weapon + R"("},
      {"at": 0.6, "do": "press", "world": [-4.35, 1.5, 2.0]},
      {"at": 1.5, "do": "reset"},
      {"do": "release"},
      {"at": 3.0, "do": "quit"}])");
    ASSERT_FALSE(::testing::Test::HasFailure());
    const nlohmann::json* reset = First(events, "room_reset");
    ASSERT_NE(reset, nullptr);
    // The release comes in the frame after the reset.
    NothingAtWorkAfter(events, FrameOf(reset) + 1);
    for (const nlohmann::json* e : All(events, "voxel_remeshed"))
      EXPECT_LE((*e)["frame"].get<long>(), FrameOf(reset) + 2) << "the beam is gone";
  }
}

// A reset while a blade is in flight: it is gone with the old room.
TEST(ArsenalProgramTest, AResetDuringARipperFlightLeavesNothingBehind) {
  const Events events = RunRoom("reset_ripper", 2, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Ripper"},
      {"at": 0.6, "do": "tap", "world": [-4.35, 1.5, 2.5]},
      {"at": 0.85, "do": "reset"},
      {"at": 2.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const nlohmann::json* reset = First(events, "room_reset");
  ASSERT_NE(reset, nullptr);
  ASSERT_NE(First(events, "ripper_bounce"), nullptr) << "it was at work before the reset";
  NothingAtWorkAfter(events, FrameOf(reset));
  EXPECT_EQ(First(events, "ripper_dropped", FrameOf(reset)), nullptr);
}

// A reset while the tornado wanders: it goes with the old room, and never ends or comes back.
TEST(ArsenalProgramTest, AResetDuringATornadoLeavesNothingBehind) {
  const Events events = RunRoom("reset_tornado", 2, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Tornado"},
      {"at": 0.6, "do": "tap", "world": [-1.0, 0.0, 2.0]},
      {"at": 3.0, "do": "reset"},
      {"at": 15.0, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const nlohmann::json* reset = First(events, "room_reset");
  ASSERT_NE(reset, nullptr);
  ASSERT_NE(First(events, "tornado_caught"), nullptr);
  NothingAtWorkAfter(events, FrameOf(reset));
  EXPECT_EQ(First(events, "tornado_ended"), nullptr);
  EXPECT_EQ(First(events, "weapon_removed", FrameOf(reset)), nullptr);
}

// A reset parks both portals: the crate dropped where the first portal was falls to the floor,
// and the next tap places the first portal again.
TEST(ArsenalProgramTest, AResetParksThePortals) {
  const Events events = RunRoom("reset_portals", 2, R"([
      {"at": 0.5, "do": "select_weapon", "name": "Portal"},
      {"at": 0.6, "do": "tap", "world": [-2.0, 0.0, 1.5]},
      {"at": 0.8, "do": "tap", "world": [2.6, 3.2, 4.99]},
      {"at": 1.2, "do": "reset"},
      {"at": 1.4, "do": "drop", "template": "Props/Materials/WoodCrate", "world": [-1.0, 3.2, 0.5]},
      {"at": 3.0, "do": "tap", "world": [1.0, 0.0, 1.0]},
      {"at": 3.5, "do": "quit"}])");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const nlohmann::json* reset = First(events, "room_reset");
  ASSERT_NE(reset, nullptr);
  NothingAtWorkAfter(events, FrameOf(reset));
  const nlohmann::json* next = First(events, "portal_placed", FrameOf(reset));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ((*next)["which"], 0);
}

// A drop step without its template is refused before the run; one naming a path outside
// the content folder is reported and the run goes on.
TEST(ArsenalProgramTest, ABadDropIsRefusedOrReported) {
  const auto refused = RunRoomRaw("drop_missing", 1, R"([{"do": "drop", "world": [0, 1, 0]}])");
  EXPECT_NE(refused.first, 0);
  EXPECT_NE(refused.second.find("needs \"template\""), std::string::npos) << refused.second;
  const auto outside = RunRoomRaw("drop_outside", 1, R"([
      {"at": 0.2, "do": "drop", "template": "../../etc/passwd", "world": [0, 1, 0]},
      {"at": 0.4, "do": "quit"}])");
  EXPECT_EQ(outside.first, 0) << outside.second;
  EXPECT_NE(outside.second.find("drop: '../../etc/passwd' cannot be loaded"), std::string::npos)
      << outside.second;
}

}  // namespace
}  // namespace Brakkon::test
