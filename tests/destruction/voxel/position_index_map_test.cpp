/*
 * Exercises a map from exact positions to integer indices: lookup and clearing, growth over
 * thousands of entries, and refilling without new memory.
 */
#include "destruction/position_index_map.h"

#include <gtest/gtest.h>

#include "engine/testing/allocation_counter.h"

namespace Brakkon {
namespace {

using engine::Vec3;

TEST(PositionIndexMap, FindsExactPositionsOnly) {
  PositionIndexMap map;
  map.Insert({1, 2, 3}, 7);
  map.Insert({0, 0, 0}, 8);
  EXPECT_EQ(map.Find({1, 2, 3}), 7);
  EXPECT_EQ(map.Find({-0.0f, 0, 0}), 8);  // -0 is the same position as +0
  // Two float steps above 3, so even a tiny tolerance in Find would fail here.
  EXPECT_EQ(map.Find({1, 2, 3.0000005f}), -1);
  map.Clear();
  EXPECT_EQ(map.Find({1, 2, 3}), -1);
  EXPECT_EQ(map.Size(), 0u);
}

TEST(PositionIndexMap, GrowsAndKeepsEveryEntry) {
  PositionIndexMap map;
  for (int i = 0; i < 5000; ++i)
    map.Insert({static_cast<float>(i) * 0.25f, 1, -2}, i);
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(map.Find({static_cast<float>(i) * 0.25f, 1, -2}), i);
}

TEST(PositionIndexMap, RefillingAfterClearAllocatesNothing) {
  PositionIndexMap map;
  const auto fill = [&map] {
    map.Clear();
    // A grid of 50 by 60 distinct positions, the same in each round.
    for (int i = 0; i < 3000; ++i)
      map.Insert({static_cast<float>(i % 50), static_cast<float>(i / 50), 0.5f}, i);
  };
  // The first fill does the growing, so it has to run before the counter exists.
  fill();
  engine::testing::AllocationCounter allocations;
  for (int round = 0; round < 3; ++round)
    fill();
  EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace Brakkon
