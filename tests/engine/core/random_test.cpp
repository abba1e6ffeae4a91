/*
 * Checks the random generator for repeatable sequences and for the limits of its whole-number,
 * float and unit-sphere draws, using fixed seeds.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"

namespace engine {
namespace {

TEST(RandomTest, SameSeedSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.NextBits();
    EXPECT_EQ(x, b.NextBits());
    // One difference in 100 draws is enough; |= does not short-circuit, so c advances on each
    // pass.
    differs |= x != c.NextBits();
  }
  EXPECT_TRUE(differs);
}

TEST(RandomTest, WholeNumbersExcludeTheUpperBound) {
  Random r(7);
  int seen[5] = {};
  for (int i = 0; i < 10000; ++i) {
    const int v = r.Range(0, 5);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 5);
    ++seen[v];
  }
  // An even spread gives about 2000 per value, so 1500 leaves ample slack.
  for (int s : seen)
    EXPECT_GT(s, 1500);
  // An empty range returns its lower bound.
  EXPECT_EQ(r.Range(3, 3), 3);
  EXPECT_EQ(r.Range(-2, -1), -2);
}

TEST(RandomTest, FloatsIncludeBothEnds) {
  Random r(9);
  float lo = 1, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    const float v = r.Range(0.0f, 1.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 1e-4f);
  EXPECT_GT(hi, 1 - 1e-4f);
  EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
  for (int i = 0; i < 100; ++i)
    EXPECT_LE(r.InsideUnitSphere().Length(), 1.0001f);
}

}  // namespace
}  // namespace engine
