/*
 * Checks two ways of cutting a polygon into the regions nearest to each site: through a
 * VoronoiDiagram and its ClipToCell, and directly with ClipToNearestRegion. Most checks rest on
 * area, since the pieces of a polygon must add up to the whole, and on winding, which must follow
 * the input polygon. The diagram refuses sites on one line while the direct way handles them; on
 * random sites both must give the same outline. A diagram must be Ok before its cells mean
 * anything, so the tests check that first.
 */
#include "platform/geometry/voronoi_diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "tests/support/same_outline.h"

namespace platform {
namespace {

using Brakkon::test::SameOutline;
using engine::Vec2;

// Shoelace formula: half the sum of the cross products of neighbouring corners. It is positive for
// counter-clockwise polygons, negative for clockwise ones and 0 for an empty one.
float SignedArea(const std::vector<Vec2>& polygon) {
  float twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i)
    twice += Vec2::Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
  return twice * 0.5f;
}

// Every corner must turn left or go straight on; the small tolerance lets points lie along an
// edge. The area check also rejects empty and flat polygons, which have no right turn to find.
bool IsConvexCounterClockwise(const std::vector<Vec2>& polygon) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()],
               c = polygon[(i + 2) % polygon.size()];
    if (Vec2::Cross(b - a, c - b) < -1e-6f) return false;
  }
  return SignedArea(polygon) > 0;
}

// Counter-clockwise, 2 × 2, so its area is 4; the expected areas below are shares of that.
const std::vector<Vec2> kSquare{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

class CollinearSites : public ::testing::TestWithParam<std::vector<Vec2>> {};

// Sites on one line leave cells bounded by full lines with no Voronoi vertex at all.
TEST_P(CollinearSites, AreRefusedWithAnError) {
  VoronoiDiagram diagram(GetParam());
  EXPECT_FALSE(diagram.Ok());
  EXPECT_NE(diagram.Error().find("line"), std::string::npos) << diagram.Error();
  // A leftover point, to show that clipping empties the output even when the diagram was refused.
  std::vector<Vec2> out{{9, 9}};
  diagram.ClipToCell(kSquare, 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(diagram.Cell(1).empty());
  EXPECT_FALSE(diagram.HasCell(0));
}

INSTANTIATE_TEST_SUITE_P(Lines, CollinearSites,
                         ::testing::Values(std::vector<Vec2>{{-0.5f, 0}, {0.5f, 0}},
                                           std::vector<Vec2>{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
                                           std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}}));

// One infinite coordinate refuses the whole set, although the other sites are usable.
TEST(VoronoiDiagram, NonFiniteSitesAreRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Vec2> sites{{0, 0}, {inf, 0}, {0, 1}};
  VoronoiDiagram diagram(sites);
  EXPECT_FALSE(diagram.Ok());
}

TEST(VoronoiDiagram, ALoneSiteKeepsTheWholePolygon) {
  const std::vector<Vec2> sites{{0.2f, 0.3f}};
  VoronoiDiagram diagram(sites);
  ASSERT_TRUE(diagram.Ok());
  // A lone site has no neighbour and so no edges, yet its region is the whole plane. An empty cell
  // therefore does not mean an empty region.
  EXPECT_TRUE(diagram.Cell(0).empty());
  std::vector<Vec2> out;
  diagram.ClipToCell(kSquare, 0, out);
  EXPECT_EQ(out, kSquare);
}

TEST(VoronoiDiagram, FourSitesCutASquareIntoItsQuarters) {
  // All four sites are equally far from the origin, so four cells meet in one point, a case where
  // a vertex is shared by more than three cells.
  const std::vector<Vec2> sites{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  VoronoiDiagram diagram(sites);
  ASSERT_TRUE(diagram.Ok()) << diagram.Error();
  for (int i = 0; i < 4; ++i) {
    std::vector<Vec2> quarter;
    diagram.ClipToCell(kSquare, i, quarter);
    // At least four points and not exactly four, as extra points may lie along an edge.
    ASSERT_GE(quarter.size(), 4u) << "site " << i;
    EXPECT_NEAR(SignedArea(quarter), 1.0f, 1e-4f) << "site " << i;
    EXPECT_TRUE(IsConvexCounterClockwise(quarter)) << "site " << i;
    // A product of matching coordinates turns negative only when the point is on the other side of
    // that axis from the site.
    for (const Vec2& p : quarter) {
      // Every point of the quarter lies in the site's own quadrant.
      EXPECT_GE(p.x * sites[static_cast<size_t>(i)].x, -1e-5f);
      EXPECT_GE(p.y * sites[static_cast<size_t>(i)].y, -1e-5f);
    }
  }
}

TEST(VoronoiDiagram, CellEdgesAreOrderedRaysAndSegmentsAwayFromTheSites) {
  // A triangle of sites: one Voronoi vertex, three rays, no segments.
  const std::vector<Vec2> sites{{0, 0}, {2, 0}, {1, 2}};
  VoronoiDiagram diagram(sites);
  ASSERT_TRUE(diagram.Ok());
  for (int i = 0; i < 3; ++i) {
    const auto cell = diagram.Cell(i);
    // Each site has two neighbours here, hence two rays.
    ASSERT_EQ(cell.size(), 2u) << "site " << i;
    for (const VoronoiEdge& e : cell) {
      EXPECT_EQ(e.kind, VoronoiEdge::Kind::Ray);
      const Vec2 site = sites[static_cast<size_t>(i)];
      const Vec2 other = sites[static_cast<size_t>(e.neighbour)];
      // The ray runs along the bisector, perpendicular to the two sites' line...
      EXPECT_NEAR(Vec2::Dot(e.direction, other - site), 0.0f, 1e-4f);
      EXPECT_NEAR(e.direction.Length(), 1.0f, 1e-5f);
      // ...and points away from the triangle of sites.
      const Vec2 centroid{1, 2.0f / 3.0f};
      // The centroid lies inside the triangle, so the step from it to a side's midpoint leads
      // outwards through that side. A ray pointing inwards would give a negative product.
      const Vec2 mid = (site + other) * 0.5f;
      EXPECT_GT(Vec2::Dot(e.direction, mid - centroid), 0.0f);
      // Its vertex is the circumcentre, equidistant from all three sites.
      EXPECT_NEAR(Vec2::Distance(e.start, sites[0]), Vec2::Distance(e.start, sites[2]), 1e-4f);
    }
  }
}

TEST(VoronoiDiagram, ACellThatMissesThePolygonGivesNothing) {
  // The third site's region starts beyond the line x + y = 10, far from the square, whose corners
  // reach a sum of 2 at most. The whole square belongs to the first site.
  const std::vector<Vec2> sites{{0, 0}, {10, 0}, {10, 10}};
  VoronoiDiagram diagram(sites);
  ASSERT_TRUE(diagram.Ok());
  std::vector<Vec2> out;
  diagram.ClipToCell(kSquare, 2, out);
  EXPECT_TRUE(out.empty());
  // The output vector is used again after an empty result and must be filled afresh.
  diagram.ClipToCell(kSquare, 0, out);
  EXPECT_EQ(out.size(), 4u);
}

TEST(VoronoiDiagram, RepeatedSitesShareOneCell) {
  // Sites 0 and 2 coincide. If both received the full cell, the total would be more than the
  // square's 4.
  const std::vector<Vec2> sites{{-0.5f, 0}, {0.5f, 0.1f}, {-0.5f, 0}, {0, 0.7f}};
  VoronoiDiagram diagram(sites);
  ASSERT_TRUE(diagram.Ok()) << diagram.Error();
  float total = 0;
  for (int i = 0; i < diagram.SiteCount(); ++i) {
    std::vector<Vec2> cell;
    diagram.ClipToCell(kSquare, i, cell);
    total += cell.empty() ? 0.0f : SignedArea(cell);
  }
  EXPECT_NEAR(total, 4.0f, 1e-4f);
}

TEST(VoronoiDiagram, ClippedCellsKeepTheInputWindingAndTileThePolygon) {
  // A fixed seed, so a failing round can be repeated.
  engine::Random random(7);
  // The same square with its corners reversed; its pieces must come out clockwise, with areas that
  // sum to -4.
  const std::vector<Vec2> clockwise(kSquare.rbegin(), kSquare.rend());
  for (int round = 0; round < 50; ++round) {
    std::vector<Vec2> sites;
    for (int i = 0; i < 10; ++i)
      sites.push_back({random.Range(-1.5f, 1.5f), random.Range(-1.5f, 1.5f)});
    VoronoiDiagram diagram(sites);
    ASSERT_TRUE(diagram.Ok()) << diagram.Error();
    float ccwTotal = 0, cwTotal = 0;
    for (int i = 0; i < 10; ++i) {
      std::vector<Vec2> cell;
      diagram.ClipToCell(kSquare, i, cell);
      // Sites range up to 1.5 while the square ends at 1, so a cell may miss the square
      // altogether. Its empty result adds nothing to the sum.
      if (!cell.empty()) {
        EXPECT_TRUE(IsConvexCounterClockwise(cell)) << "round " << round << " site " << i;
        ccwTotal += SignedArea(cell);
      }
      diagram.ClipToCell(clockwise, i, cell);
      if (!cell.empty()) cwTotal += SignedArea(cell);
    }
    EXPECT_NEAR(ccwTotal, 4.0f, 1e-3f) << "round " << round;
    EXPECT_NEAR(cwTotal, -4.0f, 1e-3f) << "round " << round;
  }
}

// ---- Clipping to the nearest region without the diagram ------------------------------

TEST(NearestRegion, IsTheVoronoiCellClippedToThePolygon) {
  engine::Random random(11);
  // One scratch serves all 1000 calls, so anything left over from an earlier call would show up as
  // a wrong outline.
  VoronoiClipScratch scratch;
  for (int round = 0; round < 100; ++round) {
    std::vector<Vec2> sites;
    for (int i = 0; i < 10; ++i)
      sites.push_back({random.Range(-1.5f, 1.5f), random.Range(-1.5f, 1.5f)});
    VoronoiDiagram diagram(sites);
    ASSERT_TRUE(diagram.Ok()) << diagram.Error();
    for (int i = 0; i < 10; ++i) {
      std::vector<Vec2> cell, region;
      diagram.ClipToCell(kSquare, i, cell);
      ClipToNearestRegion(sites, i, kSquare, scratch, region);
      // Compares shapes and not vertex lists, since the two ways need not start at the same
      // corner.
      EXPECT_TRUE(SameOutline(region, cell, 1e-5f)) << "round " << round << " site " << i;
    }
  }
}

// `index` picks the site whose region is cut from the square. `name` becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct RegionCase {
  const char* name;
  std::vector<Vec2> sites;
  int index;
  float area;  // 0: no region
};

class NearestRegionCases : public ::testing::TestWithParam<RegionCase> {};

TEST_P(NearestRegionCases, HaveTheirArea) {
  const RegionCase& c = GetParam();
  VoronoiClipScratch scratch;
  std::vector<Vec2> region{{9, 9}};  // cleared first
  ClipToNearestRegion(c.sites, c.index, kSquare, scratch, region);
  // Zero stands for an empty output, not for a flat polygon, so it is checked apart from the area.
  if (c.area == 0) {
    EXPECT_TRUE(region.empty());
  } else {
    EXPECT_TRUE(IsConvexCounterClockwise(region));
    EXPECT_NEAR(SignedArea(region), c.area, 1e-5f);
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The middle strip runs from x = -0.5 to 0.5 over the square's height of 2, so its area is 2. Of
// two equal sites the first keeps the region and the later one gets none, so that the regions do
// not overlap. An index past the end gives nothing, and one NaN site takes the region even from a
// finite one.
INSTANTIATE_TEST_SUITE_P(
    Sites, NearestRegionCases,
    ::testing::Values(
        RegionCase{"lone_site_keeps_the_polygon", {{0.2f, 0.1f}}, 0, 4},
        RegionCase{"two_sites_halve_it", {{-0.5f, 0}, {0.5f, 0}}, 1, 2},
        // Sites on one line, which the diagram refuses: strips across the polygon.
        RegionCase{"collinear_middle_strip", {{-1, 0}, {0, 0}, {1, 0}}, 1, 2},
        RegionCase{"first_copy_of_a_repeat", {{-0.5f, 0}, {0.5f, 0}, {-0.5f, 0}}, 0, 2},
        RegionCase{"later_copy_of_a_repeat", {{-0.5f, 0}, {0.5f, 0}, {-0.5f, 0}}, 2, 0},
        RegionCase{"region_missing_the_polygon", {{5, 5}, {0, 0}}, 0, 0},
        RegionCase{"site_out_of_range", {{0, 0}}, 3, 0},
        RegionCase{"a_site_not_finite", {{0, 0}, {kNaN, 0}}, 0, 0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace platform
