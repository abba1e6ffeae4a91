#pragma once
// The 2D geometry service behind glass fracture: the Voronoi diagram of a list of sites and
// clipping a polygon to one site's cell. Sites and results are in the caller's units; the
// diagram itself is computed on a fine integer grid and mapped back.
//
//   VoronoiDiagram diagram(sites);
//   if (!diagram.Ok()) { log diagram.Error(); }
//   diagram.ClipToCell(polygon, i, shard);   // empty when cell i misses the polygon

#include <span>
#include <string>
#include <vector>

#include "engine/math/vec.h"

namespace platform {

/// One edge of a Voronoi cell: a segment between two Voronoi vertices, or a ray from a
/// vertex out to infinity.
struct VoronoiEdge {
  enum class Kind { Segment, Ray };
  Kind kind = Kind::Segment;
  /// A segment's first vertex in the cell's counter-clockwise order; a ray's vertex.
  engine::Vec2 start;
  /// A segment's second vertex (unused for a ray).
  engine::Vec2 end;
  /// A ray's unit direction towards infinity (unused for a segment).
  engine::Vec2 direction;
  /// The site on the other side of the edge.
  int neighbour = -1;
};

/// Working storage of ClipToNearestRegion, kept by the caller: once it has grown to the
/// sizes in use, clipping allocates nothing.
struct VoronoiClipScratch {
  struct Point {
    double x = 0, y = 0;
  };
  std::vector<Point> current, next;
};

/// The part of the convex `polygon` that is no nearer to any other of `sites` than to
/// sites[index]: the same region as that site's Voronoi cell clipped to the polygon, written to
/// `out` (cleared first; it keeps its room). The polygon is clipped against the bisector of
/// the site and each other site in turn, so nothing is built but the outline. Repeated sites:
/// the first copy takes the region, the later ones get none. Empty when the region misses the
/// polygon or has no area left, or when a site is not finite.
void ClipToNearestRegion(std::span<const engine::Vec2> sites, int index,
                         std::span<const engine::Vec2> polygon, VoronoiClipScratch& scratch,
                         std::vector<engine::Vec2>& out);

class VoronoiDiagram {
 public:
  /// Computes the diagram of `sites`. Refused (Ok() false, Error() says why) when a site is
  /// not finite or when a cell has an unbounded full-line edge (every site on one line).
  /// Repeated sites share one cell; the later copies get an empty cell.
  explicit VoronoiDiagram(std::span<const engine::Vec2> sites);

  bool Ok() const { return _error.empty(); }
  const std::string& Error() const { return _error; }

  int SiteCount() const { return static_cast<int>(_sites.size()); }
  engine::Vec2 Site(int index) const { return _sites[static_cast<size_t>(index)]; }
  /// Whether site `index` has a cell of its own (false for repeats and refused diagrams).
  bool HasCell(int index) const;
  /// The edges of site `index`'s cell in counter-clockwise order. Empty for a lone site (its
  /// cell is the whole plane), a repeated site, or a refused diagram.
  std::span<const VoronoiEdge> Cell(int index) const;

  /// The part of the convex `polygon` inside site `index`'s cell, in the polygon's winding,
  /// written to `out` (cleared first). Empty when the cell misses the polygon, when it has no
  /// area left, or when the site has no cell. Sutherland–Hodgman: the polygon is clipped
  /// against the line of each edge in turn, keeping the side of the site.
  void ClipToCell(std::span<const engine::Vec2> polygon, int index,
                  std::vector<engine::Vec2>& out) const;

 private:
  struct CellRange {
    int first = 0;
    int count = 0;
    bool exists = false;
  };

  std::vector<engine::Vec2> _sites;
  std::vector<VoronoiEdge> _edges;
  std::vector<CellRange> _cells;
  std::string _error;
};

}  // namespace platform
