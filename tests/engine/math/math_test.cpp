/*
 * Checks the math types against hand-worked values and round trips: Euler angles in degrees, look
 * and from-to rotations, matrix inverse and projection, and scalar helpers. Rotations are compared
 * by the angle between them or by where they send a vector, with a tolerance for rounding.
 */
#include <gtest/gtest.h>

#include "engine/math/mat4.h"
#include "engine/math/mathf.h"
#include "engine/math/quat.h"

namespace engine {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct EulerCase {
  Vec3 euler;
  Vec3 forward;  // where +z ends up
};

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerTest, RotatesForwardAndRoundTrips) {
  const EulerCase& c = GetParam();
  const Quat q = Quat::Euler(c.euler);
  ExpectNear(q * Vec3::Forward(), c.forward);
  // The angles read back may differ from those put in, as at a pitch of 90 where yaw and roll turn
  // about the same axis, so the rotations are compared instead.
  const Quat back = Quat::Euler(q.EulerAngles());
  EXPECT_LT(Quat::Angle(q, back), 0.01f);
}

// Positive pitch tips forward down. For (-30, 45, 10), y is sin 30 = 0.5 and x and z are cos 30 *
// sin 45 = 0.612; roll leaves forward alone.
INSTANTIATE_TEST_SUITE_P(Angles, EulerTest,
                         ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 1}},
                                           EulerCase{{0, 90, 0}, {1, 0, 0}},
                                           EulerCase{{90, 0, 0}, {0, -1, 0}},
                                           EulerCase{{0, 0, 90}, {0, 0, 1}},
                                           EulerCase{{-30, 45, 10}, {0.6123724f, 0.5f, 0.6123724f}},
                                           EulerCase{{90, 30, 0}, {0, -1, 0}}));

// In a quaternion product the rightmost factor acts on the vector first.
TEST(QuatTest, EulerAppliesZThenXThenY) {
  const Quat composed = Quat::AngleAxis(40, Vec3::Up()) * Quat::AngleAxis(20, Vec3::Right()) *
                        Quat::AngleAxis(10, Vec3::Forward());
  EXPECT_LT(Quat::Angle(composed, Quat::Euler(20, 40, 10)), 0.01f);
}

TEST(QuatTest, LookAndFromTo) {
  // Straight up and down are parallel to the world's up, so a cross product with it vanishes; the
  // third direction is not of unit length.
  const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {0.3f, -0.4f, 0.8f}, {0, 1, 0}, {0, -1, 0}};
  for (const Vec3& d : dirs) {
    ExpectNear(Quat::LookRotation(d) * Vec3::Forward(), d.Normalized());
    ExpectNear(Quat::FromToRotation(Vec3::Forward(), d) * Vec3::Forward(), d.Normalized());
  }
  ExpectNear(Quat::FromToRotation({0, 0, 1}, {0, 0, -1}) * Vec3{0, 0, 1}, {0, 0, -1});
  EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
}

TEST(Mat4Test, TrsInverseAndProjection) {
  const Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(10, 20, 30), {2, 3, 4});
  const Vec3 p{0.5f, -1, 2};
  ExpectNear(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
  // A point straight ahead of the camera lands in the middle of the clip space.
  const Mat4 proj = Mat4::Perspective(60, 1.5f, 0.1f, 100);
  const Vec3 ndc = proj.MultiplyPoint({0, 0, 10});
  EXPECT_NEAR(ndc.x, 0, 1e-5f);
  EXPECT_NEAR(ndc.y, 0, 1e-5f);
  EXPECT_GT(ndc.z, -1);
  EXPECT_LT(ndc.z, 1);
  // The near plane maps to -1 and the far plane to 1.
  EXPECT_NEAR(proj.MultiplyPoint({0, 0, 0.1f}).z, -1, 1e-4f);
  EXPECT_NEAR(proj.MultiplyPoint({0, 0, 100}).z, 1, 1e-4f);
}

TEST(MathfTest, Helpers) {
  // An empty range gives 0, not a division by zero.
  EXPECT_EQ(mathf::InverseLerp(2, 2, 5), 0);
  EXPECT_FLOAT_EQ(mathf::WrapAngle(270), -90);
  EXPECT_FLOAT_EQ(mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(mathf::MoveTowards(9, 10, 3), 10);
}

}  // namespace
}  // namespace engine
