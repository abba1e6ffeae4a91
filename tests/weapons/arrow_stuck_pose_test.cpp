// Which way a stuck arrow's tail points: off the line of sight by at least the least view
// angle, and out of the surface it struck.

#include "weapons/arrow_stuck_pose.h"

#include <gtest/gtest.h>

#include <string>

namespace Brakkon::test {
namespace {

using engine::Quat;
using engine::Vec3;

struct TailCase {
  const char* name;
  Vec3 tail;    // from the point back along the shaft, as it flew in
  Vec3 normal;  // of the struck surface
  Vec3 toEye;   // from the point of impact to the camera
  bool kept;    // the arrow already shows and keeps its tail
};

class StuckArrowTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(StuckArrowTailTest, LeansOffTheSightAndOutOfTheSurface) {
  const TailCase& c = GetParam();
  const Vec3 tail = StuckArrowTail(c.tail, c.normal, c.toEye);
  EXPECT_NEAR(tail.Length(), 1, 1e-4f);
  EXPECT_GE(Vec3::Angle(tail, c.toEye), kLeastViewAngle - 0.1f);
  EXPECT_GT(Vec3::Dot(tail, c.normal), 0.1f) << "stands out of the surface";
  if (c.kept) {
    EXPECT_LT(Vec3::Distance(tail, c.tail.Normalized()), 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StuckArrowTailTest,
    ::testing::Values(
        // Straight into a wall that faces the camera: no lean of the normal's own, so down.
        TailCase{"WallFacingTheCamera", {0, 0, -1}, {0, 0, -1}, {0, 0, -8}, false},
        TailCase{"WallSlightlyOffTheSight", {0, 0.1f, -1}, {0, 0, -1}, {0.2f, 1, -8}, false},
        // Into the floor from above and behind: the tail stands up, towards the normal.
        TailCase{"Floor", {0, 0.4f, -1}, {0, 1, 0}, {0, 2, -5}, false},
        TailCase{"Ceiling", {0, -0.4f, -1}, {0, -1, 0}, {0, -2, -5}, false},
        TailCase{"SideWall", {-0.3f, 0, -1}, {-1, 0, 0}, {-1, 0, -6}, false},
        // Already well off the sight (a glancing hit seen from aside): left as it is.
        TailCase{"AlreadyShown", {-1, 0, -0.2f}, {-1, 0, 0}, {0, 0, -6}, true}),
    [](const ::testing::TestParamInfo<TailCase>& p) { return std::string(p.param.name); });

TEST(StuckArrowPose, TurnsWithItsPointAtThePointOfImpact) {
  const Vec3 pivot{0, 1, 5};
  // Flying along +z; the contact was found with its point a little short of the wall.
  const ArrowPose flying{{0, 1, 4.55f}, Quat::Identity()};
  const ArrowPose stuck = StuckArrowPose(flying, 0.3f, pivot, {0, 0, -1}, {0, 1, -5});
  const Vec3 front = stuck.position + stuck.rotation * Vec3{0, 0, 0.3f};
  EXPECT_LT(Vec3::Distance(front, pivot), 1e-4f) << "the point stays where it struck";
  const Vec3 tail = stuck.rotation * Vec3::Back();
  EXPECT_NEAR(Vec3::Angle(tail, {0, 0, -1}), kLeastViewAngle, 0.1f);
  EXPECT_LT(tail.y, 0) << "it droops";
}

}  // namespace
}  // namespace Brakkon::test
