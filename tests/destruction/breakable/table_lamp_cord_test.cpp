// The table lamp's cord in the default room: a chain of links from the lamp to the plug in
// the wall socket that lies still in a quiet room, and hangs from the plug once the cabinet
// under the lamp is gone or the lamp is broken, still in one piece and held at the plug.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/registration.h"
#include "destruction/breakable.h"
#include "destruction/hanging_cord.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "services/audio_controller.h"
#include "tests/destruction/breakable/furnished_room_fixture.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Checks the cord through the positions of its links, in the room the base fixture spawns. The
// constructor looks up the cord and notes where the plug is; the tests then let time pass, take a
// support away in the parameterised case, and compare the links with that noted place. This path
// is the parent of the lamp body, the cord and the socket, which is why the cord can outlast a
// broken lamp.
constexpr const char* kLamp = "Breakables/Table Lamp";

class TableLampCord : public FurnishedRoomTest {
 protected:
  TableLampCord() {
    SceneObject* lamp = room ? room->Find(kLamp) : nullptr;
    EXPECT_NE(lamp, nullptr);
    // A constructor cannot use the fatal ASSERT macros, so a failed lookup leaves cord null and
    // the tests assert on it before use.
    if (!lamp) return;
    SceneObject* cordObject = lamp->Find("Cord");
    cord = cordObject ? cordObject->GetComponent<HangingCord>() : nullptr;
    SceneObject* plugObject = lamp->Find("Socket/Plug");
    EXPECT_NE(plugObject, nullptr);
    // Kept as a copied position, so the checks after a loss compare with where the plug was at the
    // start.
    if (plugObject) plug = plugObject->GetTransform().GetPosition();
  }

  // In chain order, with the link at the plug last. The cord must not be null.
  std::vector<Vec3> Places() const {
    std::vector<Vec3> places;
    for (const auto& link : cord->Links())
      places.push_back(link->GetTransform().GetPosition());
    return places;
  }

  HangingCord* cord = nullptr;
  Vec3 plug;
};

TEST_F(TableLampCord, LiesStillInAQuietRoomAndSleeps) {
  ASSERT_NE(cord, nullptr);
  ASSERT_EQ(cord->Links().size(), 12u);
  // Three seconds let the chain settle; the next twelve must then move no link by 0.01 or more,
  // which also catches a slow creep.
  world.Simulate(3);
  const std::vector<Vec3> settled = Places();
  world.Simulate(12);
  const std::vector<Vec3> later = Places();
  for (size_t i = 0; i < later.size(); ++i) {
    EXPECT_LT(Vec3::Distance(settled[i], later[i]), 0.01f) << "link " << i;
    EXPECT_TRUE(cord->Links()[i]->IsSleeping()) << "link " << i;
  }
  EXPECT_LT(cord->LowestPoint(), plug.y + 0.01f) << "it sags to the plug low on the wall";
}

// The function takes something away from the running room. An ASSERT inside it leaves just that
// function, so the test body still runs on and reports its own failures.
struct Loss {
  const char* name;
  std::function<void(SceneObject& room)> take;
};

class TableLampCordHangs : public TableLampCord, public ::testing::WithParamInterface<Loss> {};

TEST_P(TableLampCordHangs, FromThePlugInOnePiece) {
  ASSERT_NE(cord, nullptr);
  // Lets the cord come to rest on its supports first, so the fall afterwards is due to the loss.
  world.Simulate(1);
  GetParam().take(*room);
  world.Simulate(4);
  EXPECT_LT(cord->LowestPoint(), plug.y - 0.2f) << "it hangs below its plug";
  const std::vector<Vec3> places = Places();
  EXPECT_LT(Vec3::Distance(places.back(), plug), 0.08f) << "still in the socket";
  // Neighbours are compared pairwise, so 12 links give 11 gaps. One gap of 0.1 or more means that
  // the chain has parted or stretched.
  for (size_t i = 1; i < places.size(); ++i)
    EXPECT_LT(Vec3::Distance(places[i - 1], places[i]), 0.1f) << "links " << i - 1 << " and " << i;
  // The floor is at height 0; the 0.02 leaves room for slight sinking in the contact.
  for (const Vec3& p : places)
    EXPECT_GT(p.y, -0.02f) << "above the floor";
}

INSTANTIATE_TEST_SUITE_P(Losses, TableLampCordHangs,
                         ::testing::Values(Loss{"TheCabinetUnderTheLampIsGone",
                                                [](SceneObject& room) {
                                                  SceneObject* cabinet =
                                                      room.Find("Furniture/Cabinet");
                                                  ASSERT_NE(cabinet, nullptr);
                                                  // Switched off, not destroyed: the cabinet stays in
                                                  // the room's hierarchy but no longer holds anything
                                                  // up.
                                                  cabinet->SetActive(false);
                                                }},
                                           Loss{"TheLampBreaks",
                                                [](SceneObject& room) {
                                                  SceneObject* lamp =
                                                      room.Find(std::string(kLamp) + "/Lamp");
                                                  ASSERT_NE(lamp, nullptr);
                                                  auto* breakable = lamp->GetComponent<Breakable>();
                                                  ASSERT_NE(breakable, nullptr);
                                                  // Breaks the lamp body, a sibling of the cord and
                                                  // the socket under the same parent.
                                                  breakable->Break(1000);
                                                }}),
                         [](const ::testing::TestParamInfo<Loss>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace Brakkon::test
