/*
 * Checks how parented transforms turn local values into world values and back, what reparenting
 * keeps, and how objects are aimed and found by path. Gtest builds a new fixture for each test, so
 * no test sees another's objects.
 */
#include <gtest/gtest.h>

#include "engine/testing/test_world.h"

namespace engine::testing {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
 protected:
  TestWorld world;
};

TEST_F(TransformTest, WorldValuesFollowTheParent) {
  Transform& p = world.Spawn("p")->GetTransform();
  Transform& c = world.Spawn("c", &p.GetSceneObject())->GetTransform();
  p.SetPosition({1, 0, 0});
  p.SetRotation(Quat::Euler(0, 90, 0));
  p.SetLocalScale({2, 2, 2});
  c.SetLocalPosition({0, 0, 1});
  ExpectNear(c.GetPosition(), {3, 0, 0});  // forward of a 90° yaw is +x, scaled by 2
  ExpectNear(c.Forward(), {1, 0, 0});
  ExpectNear(c.GetLossyScale(), {2, 2, 2});
  ExpectNear(c.InverseTransformPoint(c.GetPosition()), {0, 0, 0});
  // The offset from the parent is (0, 0, 2); undoing the yaw gives (-2, 0, 0), and undoing the
  // scale of 2 gives (-1, 0, 0).
  c.SetPosition({1, 0, 2});
  ExpectNear(c.GetLocalPosition(), {-1, 0, 0}, 1e-4f);
}

TEST_F(TransformTest, ReparentKeepsWorldOrLocalPlacement) {
  Transform& a = world.Spawn("a")->GetTransform();
  Transform& b = world.Spawn("b")->GetTransform();
  Transform& x = world.Spawn("x")->GetTransform();
  a.SetPosition({5, 0, 0});
  b.SetPositionAndRotation({0, 3, 0}, Quat::Euler(0, 0, 90));
  x.SetPosition({1, 1, 1});

  ASSERT_TRUE(x.SetParent(&a, /*worldPositionStays=*/true));
  ExpectNear(x.GetPosition(), {1, 1, 1});
  ExpectNear(x.GetLocalPosition(), {-4, 1, 1});

  // Now the local values stay, so x jumps in the world: b's roll turns (-4, 1, 1) into (-1, -4,
  // 1), and its position lifts that to (-1, -1, 1).
  ASSERT_TRUE(x.SetParent(&b, /*worldPositionStays=*/false));
  ExpectNear(x.GetLocalPosition(), {-4, 1, 1});
  ExpectNear(x.GetPosition(), b.TransformPoint({-4, 1, 1}));

  EXPECT_FALSE(a.SetParent(&a));
  // x still hangs under b, so it is detached first; otherwise putting b under x would already
  // close a cycle.
  x.SetParent(nullptr);
  EXPECT_FALSE(b.SetParent(&x) && x.SetParent(&b));  // no cycles
  EXPECT_EQ(x.GetParent(), nullptr);
}

TEST_F(TransformTest, LookAtAndDirections) {
  Transform& t = world.Spawn("t")->GetTransform();
  t.SetPosition({0, 0, 0});
  t.LookAt(Vec3{0, 0, -5});
  ExpectNear(t.Forward(), {0, 0, -1});
  ExpectNear(t.Up(), {0, 1, 0});
  ExpectNear(t.Right(), {-1, 0, 0});
  t.LookAt(Vec3{3, 4, 0});
  ExpectNear(t.Forward(), {0.6f, 0.8f, 0});
}

TEST_F(TransformTest, FindByPathAndSiblingOrder) {
  SceneObject* room = world.Spawn("Room");
  SceneObject* walls = world.Spawn("Walls", room);
  SceneObject* left = world.Spawn("Left", walls);
  SceneObject* right = world.Spawn("Right", walls);
  // Find's path leaves out the object it starts from, while Path begins with the root's name.
  EXPECT_EQ(room->Find("Walls/Right"), right);
  EXPECT_EQ(room->Find("Walls/Up"), nullptr);
  EXPECT_EQ(left->Path(), "Room/Walls/Left");
  right->GetTransform().SetAsFirstSibling();
  EXPECT_EQ(walls->GetTransform().GetChild(0), &right->GetTransform());
}

}  // namespace
}  // namespace engine::testing
