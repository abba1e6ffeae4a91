// The portals with the shipped pair: where a tap puts a portal, the alternation (a third
// placement moves the first), a reset parking both, objects carried through with their
// velocity and tagged "NoPortal" once out, nothing carried while one portal is parked, and
// glass shattering on touching one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destruction/breakable_surface.h"
#include "engine/physics/sphere_collider.h"
#include "tests/weapons/arsenal/arsenal_fixture.h"
#include "weapons/portal.h"
#include "weapons/portal_activator.h"
#include "weapons/portal_manager.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

struct PlaceCase {
  Vec3 hit;
  Vec3 portal;
};

class PortalPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PortalPlaceTest, AMetreOffTheSurfaceTowardsTheRoomsMiddleAndTheViewer) {
  EXPECT_EQ(PortalActivator::PortalPlace(GetParam().hit), GetParam().portal);
}

INSTANTIATE_TEST_SUITE_P(Hits, PortalPlaceTest,
                         ::testing::Values(PlaceCase{{0, 0, 3}, {1, 1, 2}},        // floor, left
                                           PlaceCase{{3, 0, 3}, {2, 1, 2}},        // floor, right
                                           PlaceCase{{0.5f, 4, 5}, {1.5f, 3, 4}},  // ceiling
                                           PlaceCase{{1, 1, 5}, {0, 0, 4}},        // the edges
                                           PlaceCase{{-4, 2, 1}, {-3, 1, 0}}));    // left wall

class PortalTest : public ArsenalFixture {
 public:
  PortalTest() {
    pair = Place("Props/Portals", {0, 0, 0});
    world.Step();
    manager = PortalManager::instance.Get();
    EXPECT_NE(manager, nullptr);
    if (manager) {
      blue = manager->portals[0].Get();
      orange = manager->portals[1].Get();
    }
    gun = Select("Weapons/Portal");
  }
  void Tap(Vec3 point) {
    controller->FireWeapon(HitAt(point));
    world.Step();
  }
  SceneObject* pair = nullptr;
  PortalManager* manager = nullptr;
  Portal* blue = nullptr;
  Portal* orange = nullptr;
  Weapon* gun = nullptr;
};

TEST_F(PortalTest, BothWaitParkedUntilPlaced) {
  ASSERT_TRUE(blue && orange);
  for (Portal* p : {blue, orange}) {
    EXPECT_EQ(p->GetTransform().GetPosition(), Portal::kParkedPosition);
    EXPECT_FALSE(p->IsPlaced());
  }
  EXPECT_NE(blue->PortalTag(), orange->PortalTag()) << "each portal has its own tag";
}

TEST_F(PortalTest, TapsAlternateAndTheThirdMovesTheFirst) {
  ASSERT_TRUE(blue && orange);
  Tap({0, 0, 3});
  EXPECT_EQ(blue->GetTransform().GetPosition(), (Vec3{1, 1, 2}));
  EXPECT_TRUE(blue->IsPlaced());
  EXPECT_FALSE(orange->IsPlaced());
  Tap({3, 0, 3});
  EXPECT_EQ(orange->GetTransform().GetPosition(), (Vec3{2, 1, 2}));
  Tap({-4, 2, 1});
  EXPECT_EQ(blue->GetTransform().GetPosition(), (Vec3{-3, 1, 0})) << "the first one moved";
  EXPECT_EQ(orange->GetTransform().GetPosition(), (Vec3{2, 1, 2}));
  EXPECT_EQ(manager->portalIndex, 1);
}

TEST_F(PortalTest, AResetParksBothAndTheNextTapPlacesTheFirstAgain) {
  ASSERT_TRUE(blue && orange);
  Tap({0, 0, 3});
  Tap({3, 0, 3});
  Tap({-4, 2, 1});
  RoomController::onResetRoomE.Raise();
  for (Portal* p : {blue, orange}) {
    EXPECT_EQ(p->GetTransform().GetPosition(), Portal::kParkedPosition);
    EXPECT_FALSE(p->IsPlaced());
  }
  Tap({3, 0, 3});
  EXPECT_EQ(blue->GetTransform().GetPosition(), (Vec3{2, 1, 2}));
  EXPECT_FALSE(orange->IsPlaced());
}

// The pair placed one above the other: what falls into the lower one comes out of the upper
// one with the speed it had, falls out of it and into the lower one again.
class PortalPassTest : public PortalTest {
 public:
  PortalPassTest() {
    Tap({-1, 0, 4});     // blue at (0, 1, 3)
    Tap({-1, 4.5f, 4});  // orange at (0, 3.5, 3)
  }
};

TEST_F(PortalPassTest, ABoxFallingIntoOneComesOutOfTheOtherWithItsVelocity) {
  ASSERT_TRUE(blue && orange);
  engine::RigidBody* box = Box("Box", {0, 2.2f, 3}, 1, true);
  box->GetSceneObject().SetTag("Crate");
  box->SetVelocity({0.5f, -6, 0});
  Vec3 before;
  bool passed = false;
  for (int i = 0; i < 30 && !passed; ++i) {
    before = box->GetVelocity();
    world.Step();
    passed = box->GetSceneObject().CompareTag(orange->PortalTag());
  }
  ASSERT_TRUE(passed) << "carried through";
  EXPECT_NEAR(box->GetPosition().y, 3.5f, 0.25f) << "out of the upper portal";
  EXPECT_NEAR(box->GetVelocity().x, before.x, 0.05f);
  EXPECT_LT(box->GetVelocity().y, before.y + 0.2f) << "still falling as fast";
  EXPECT_FLOAT_EQ(box->drag, 0) << "below 20 m/s: no drag";
  // It is not sent straight back; once out of the upper portal it is free again.
  for (int i = 0; i < 30 && box->GetSceneObject().CompareTag(orange->PortalTag()); ++i)
    world.Step();
  EXPECT_EQ(box->GetSceneObject().GetTag(), std::string(Portal::kNoPortalTag));
  EXPECT_LT(box->GetPosition().y, 3.2f);
}

TEST_F(PortalPassTest, AFastObjectMeetsSomeAirFromThenOn) {
  ASSERT_TRUE(blue && orange);
  engine::RigidBody* box = Box("Box", {0, 2.4f, 3}, 1, false);
  box->SetVelocity({0, -25, 0});
  world.Step(3);
  EXPECT_TRUE(box->GetSceneObject().CompareTag(orange->PortalTag()) ||
              box->GetSceneObject().CompareTag(Portal::kNoPortalTag));
  EXPECT_FLOAT_EQ(box->drag, Portal::kFastDrag);
}

TEST_F(PortalPassTest, WithOnlyOnePortalPlacedObjectsPassUnaffected) {
  ASSERT_TRUE(blue && orange);
  orange->DisablePortal();
  engine::RigidBody* box = Box("Box", {0, 2.2f, 3}, 1, true);
  box->SetVelocity({0, -6, 0});
  world.Step(20);
  EXPECT_TRUE(box->GetSceneObject().GetTag().empty() ||
              box->GetSceneObject().CompareTag("Untagged"));
  EXPECT_LT(box->GetPosition().y, 1.0f) << "it fell through the blue ring";
}

TEST_F(PortalPassTest, GlassTouchingAPortalShatters) {
  ASSERT_TRUE(blue && orange);
  auto panes = [&] {
    std::vector<BreakableSurface*> found;
    world->FindObjectsOfType(found);
    return static_cast<int>(found.size());
  };
  SceneObject* pane = Place("Props/Glass/FracturingPane", {0, 1.2f, 3});
  ASSERT_NE(pane, nullptr);
  world.Step(3);
  EXPECT_GT(panes(), 1) << "shattered";
}

TEST_F(PortalPassTest, TheRoomItselfStaysWhereItIs) {
  ASSERT_TRUE(blue && orange);
  SceneObject* shelf = world.Spawn("Shelf");
  shelf->GetTransform().SetPosition({0, 1.2f, 3});
  shelf->AddComponent<engine::BoxCollider>()->size = {1, 0.05f, 0.4f};
  world.Step(3);
  EXPECT_EQ(shelf->GetTransform().GetPosition(), (Vec3{0, 1.2f, 3}));
}

TEST_F(PortalTest, APortalPlacedOverARestingBoxSendsItThrough) {
  ASSERT_TRUE(blue && orange);
  engine::RigidBody* box = Box("Box", {0, 0.2f, 3}, 1, true);
  world.Simulate(3);    // settles and sleeps
  Tap({-1, 4.5f, 4});   // blue high up at (0, 3.5, 3)
  Tap({-1, -0.6f, 4});  // orange round the box at (0, 0.4, 3)
  world.Step(3);
  EXPECT_GT(box->GetPosition().y, 2.5f) << "came out of the high portal";
}

}  // namespace
}  // namespace Brakkon::test
