/*
 * Proves the marching-cubes tables consistent by geometry instead of comparing them with a second
 * copy. The corner and edge tables are checked first, since the later tests derive from them which
 * edges a configuration cuts and where the cuts lie. The triangle rows are then checked for the
 * right edges, a few known values, the total count, the facing and the winding.
 */
#include "destruction/lookup_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace Brakkon {
namespace {

using Point = std::array<float, 3>;

// A set bit means an empty corner, a clear bit one that holds material. Configuration 3 has
// corners 0 and 1 empty and the other six solid.
bool Empty(int configuration, int corner) {
  return (configuration >> corner) & 1;
}

Point EdgeMidpoint(int edge) {
  const auto& a =
      LookupTables::CornerTable[static_cast<size_t>(LookupTables::EdgeIndexes[edge][0])];
  const auto& b =
      LookupTables::CornerTable[static_cast<size_t>(LookupTables::EdgeIndexes[edge][1])];
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

TEST(LookupTables, CornersAndEdgesAreTheUnitCell) {
  for (int e = 0; e < 12; ++e) {
    const auto& a = LookupTables::CornerTable[static_cast<size_t>(LookupTables::EdgeIndexes[e][0])];
    const auto& b = LookupTables::CornerTable[static_cast<size_t>(LookupTables::EdgeIndexes[e][1])];
    // One unit step along one axis, from the lower corner to the higher one.
    EXPECT_EQ((b.x - a.x) + (b.y - a.y) + (b.z - a.z), 1) << "edge " << e;
    // Together with the signed sum this rules out negative components: a step of (-1, 1, 1) also
    // sums to 1, but its absolute values sum to 3.
    EXPECT_EQ(std::abs(b.x - a.x) + std::abs(b.y - a.y) + std::abs(b.z - a.z), 1) << "edge " << e;
  }
}

TEST(LookupTables, EveryRowCutsExactlyTheEdgesThatChangeSides) {
  for (int c = 0; c < 256; ++c) {
    std::set<int> expected;
    for (int e = 0; e < 12; ++e)
      if (Empty(c, LookupTables::EdgeIndexes[e][0]) != Empty(c, LookupTables::EdgeIndexes[e][1]))
        expected.insert(e);
    const auto row = LookupTables::TriangleTable[static_cast<size_t>(c)];
    EXPECT_EQ(row.size() % 3, 0u) << "row " << c;
    EXPECT_LE(row.size(), 15u) << "row " << c;
    // Comparing sets catches a missing edge as well as a stray one. Repeats collapse, as triangles
    // of one row may share an edge.
    EXPECT_EQ(std::set<int>(row.begin(), row.end()), expected) << "row " << c;
  }
}

TEST(LookupTables, KnownRows) {
  using Row = std::vector<int>;
  const auto row = [](int c) {
    const auto r = LookupTables::TriangleTable[static_cast<size_t>(c)];
    return Row(r.begin(), r.end());
  };
  EXPECT_EQ(row(0), Row{});
  EXPECT_EQ(row(255), Row{});
  EXPECT_EQ(row(1), (Row{0, 8, 3}));
  EXPECT_EQ(row(2), (Row{0, 1, 9}));
  // Rows 1 and 2 both cut edge 0, which joins corners 0 and 1. With both corners empty nothing
  // changes along it, so it drops out here.
  EXPECT_EQ(row(3), (Row{1, 8, 3, 9, 8, 1}));
  EXPECT_EQ(row(254), (Row{0, 3, 8}));
}

TEST(LookupTables, HoldsEightHundredTwentyTriangles) {
  size_t entries = 0;
  for (const auto& row : LookupTables::TriangleTable)
    entries += row.size();
  EXPECT_EQ(entries, 3u * 820u);
}

// With the surface at every crossing edge's midpoint, a triangle faces from material to
// empty when stepping from the material corner to the empty corner of its three edges
// leads, on balance, along its right-hand normal.
TEST(LookupTables, EveryTriangleFacesFromMaterialToEmpty) {
  int triangles = 0;
  for (int c = 0; c < 256; ++c) {
    const auto row = LookupTables::TriangleTable[static_cast<size_t>(c)];
    for (size_t t = 0; t + 2 < row.size(); t += 3) {
      const Point a = EdgeMidpoint(row[t]), b = EdgeMidpoint(row[t + 1]),
                  d = EdgeMidpoint(row[t + 2]);
      const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]},
          v{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
      const Point n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                    u[0] * v[1] - u[1] * v[0]};
      // Summed over three edges because a single edge may lie at right angles to the normal and
      // say nothing about the facing.
      float along = 0;
      for (size_t k = 0; k < 3; ++k) {
        const int e = row[t + k];
        int from = LookupTables::EdgeIndexes[e][0], to = LookupTables::EdgeIndexes[e][1];
        // A cut edge has exactly one empty end, so one swap at most makes the step start in
        // material.
        if (Empty(c, from)) std::swap(from, to);
        const auto& f = LookupTables::CornerTable[static_cast<size_t>(from)];
        const auto& g = LookupTables::CornerTable[static_cast<size_t>(to)];
        along += (g.x - f.x) * n[0] + (g.y - f.y) * n[1] + (g.z - f.z) * n[2];
      }
      EXPECT_GT(along, 0) << "row " << c << ", triangle " << t / 3;
      ++triangles;
    }
  }
  EXPECT_EQ(triangles, 820);
}

// Within one cell the triangles form surfaces wound one way: no directed edge is used twice.
TEST(LookupTables, TrianglesOfARowAreWoundConsistently) {
  // Neighbours must run along their shared edge in opposite directions. In row 3, triangle (1, 8,
  // 3) goes 1 to 8 and triangle (9, 8, 1) goes 8 to 1.
  for (int c = 0; c < 256; ++c) {
    const auto row = LookupTables::TriangleTable[static_cast<size_t>(c)];
    std::set<std::pair<int, int>> directed;
    for (size_t t = 0; t + 2 < row.size(); t += 3)
      for (size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(directed.insert({row[t + k], row[t + (k + 1) % 3]}).second) << "row " << c;
  }
}

}  // namespace
}  // namespace Brakkon
