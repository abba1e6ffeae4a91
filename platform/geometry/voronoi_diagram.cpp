#include "platform/geometry/voronoi_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/polygon/voronoi.hpp>

namespace platform {
namespace {

using BoostPoint = boost::polygon::point_data<int32_t>;
using BoostDiagram = boost::polygon::voronoi_diagram<double>;

// Half the width of the integer grid the sites are snapped to. Boost's predicates are exact
// over the whole 32-bit range; this leaves ample headroom and still resolves a 10 m pane
// to well under a micrometre.
constexpr double kGridHalf = 1 << 24;

using Point = VoronoiClipScratch::Point;

engine::Vec2 ToVec2(Point p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

double Cross(Point a, Point b) {
  return a.x * b.y - a.y * b.x;
}

double SignedArea(const std::vector<Point>& polygon) {
  double twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    twice += Cross(a, b);
  }
  return twice * 0.5;
}

// Keeps the part of `current` no nearer to `other` than to `site`, into `next`, and swaps the
// two. The line is the sites' bisector, exact where snapped Voronoi vertices are not.
void ClipByBisector(engine::Vec2 site, engine::Vec2 other, std::vector<Point>& current,
                    std::vector<Point>& next) {
  const Point normal{static_cast<double>(other.x) - site.x, static_cast<double>(other.y) - site.y};
  const Point mid{(static_cast<double>(other.x) + site.x) * 0.5,
                  (static_cast<double>(other.y) + site.y) * 0.5};
  const auto outside = [&](Point p) { return (p.x - mid.x) * normal.x + (p.y - mid.y) * normal.y; };
  next.clear();
  for (size_t i = 0; i < current.size(); ++i) {
    const Point& p = current[i];
    const Point& q = current[(i + 1) % current.size()];
    const double fp = outside(p), fq = outside(q);
    if (fp <= 0) next.push_back(p);
    if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
      const double t = fp / (fp - fq);
      next.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
    }
  }
  current.swap(next);
}

// Writes `current` to `out` without the repeated points left where a corner lay on a cell
// edge; nothing when too little of it is left. Uses `next` as scratch.
void FinishOutline(std::vector<Point>& current, std::vector<Point>& next, double inputArea,
                   std::vector<engine::Vec2>& out) {
  const double tiny = 1e-12 * std::max(inputArea, 1e-12);
  next.clear();
  for (const Point& p : current) {
    if (!next.empty()) {
      const Point& last = next.back();
      const double dx = p.x - last.x, dy = p.y - last.y;
      if (dx * dx + dy * dy <= tiny) continue;
    }
    next.push_back(p);
  }
  while (next.size() > 1) {
    const double dx = next.front().x - next.back().x, dy = next.front().y - next.back().y;
    if (dx * dx + dy * dy > tiny) break;
    next.pop_back();
  }
  if (next.size() < 3 || std::fabs(SignedArea(next)) <= 1e-9 * inputArea) return;
  out.reserve(next.size());
  for (const Point& p : next)
    out.push_back(ToVec2(p));
}

void LoadPolygon(std::span<const engine::Vec2> polygon, size_t extra, std::vector<Point>& current,
                 std::vector<Point>& next) {
  current.clear();
  current.reserve(polygon.size() + extra);
  next.reserve(polygon.size() + extra);
  for (const engine::Vec2& p : polygon)
    current.push_back({p.x, p.y});
}

}  // namespace

void ClipToNearestRegion(std::span<const engine::Vec2> sites, int index,
                         std::span<const engine::Vec2> polygon, VoronoiClipScratch& scratch,
                         std::vector<engine::Vec2>& out) {
  out.clear();
  if (index < 0 || static_cast<size_t>(index) >= sites.size() || polygon.size() < 3) return;
  for (const engine::Vec2& s : sites)
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return;
  const engine::Vec2 site = sites[static_cast<size_t>(index)];
  // Each bisector can add one corner.
  LoadPolygon(polygon, sites.size() + 2, scratch.current, scratch.next);
  const double inputArea = std::fabs(SignedArea(scratch.current));
  for (size_t j = 0; j < sites.size(); ++j) {
    if (j == static_cast<size_t>(index)) continue;
    const engine::Vec2 other = sites[j];
    if (other.x == site.x && other.y == site.y) {
      if (j < static_cast<size_t>(index)) return;  // an earlier copy has the region
      continue;
    }
    ClipByBisector(site, other, scratch.current, scratch.next);
    if (scratch.current.size() < 3) return;
  }
  FinishOutline(scratch.current, scratch.next, inputArea, out);
}

VoronoiDiagram::VoronoiDiagram(std::span<const engine::Vec2> sites)
    : _sites(sites.begin(), sites.end()), _cells(sites.size()) {
  if (_sites.empty()) return;
  for (const engine::Vec2& s : _sites) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) {
      _error = "a Voronoi site is not a finite point";
      return;
    }
  }
  if (_sites.size() == 1) {
    _cells[0].exists = true;  // the whole plane: no edges
    return;
  }

  // Snap to the integer grid around the sites' bounding box.
  double minX = _sites[0].x, maxX = minX, minY = _sites[0].y, maxY = minY;
  for (const engine::Vec2& s : _sites) {
    minX = std::min<double>(minX, s.x);
    maxX = std::max<double>(maxX, s.x);
    minY = std::min<double>(minY, s.y);
    maxY = std::max<double>(maxY, s.y);
  }
  const Point centre{(minX + maxX) * 0.5, (minY + maxY) * 0.5};
  const double half = std::max({(maxX - minX) * 0.5, (maxY - minY) * 0.5, 1e-6});
  const double scale = kGridHalf / half;
  std::vector<BoostPoint> points;
  points.reserve(_sites.size());
  for (const engine::Vec2& s : _sites) {
    points.emplace_back(static_cast<int32_t>(std::lround((s.x - centre.x) * scale)),
                        static_cast<int32_t>(std::lround((s.y - centre.y) * scale)));
  }
  BoostDiagram diagram;
  boost::polygon::construct_voronoi(points.begin(), points.end(), &diagram);

  const auto fromGrid = [&](const BoostDiagram::vertex_type& v) {
    return Point{v.x() / scale + centre.x, v.y() / scale + centre.y};
  };
  for (const BoostDiagram::cell_type& cell : diagram.cells()) {
    const size_t site = cell.source_index();
    CellRange& range = _cells[site];
    range.exists = true;
    range.first = static_cast<int>(_edges.size());
    const BoostDiagram::edge_type* first = cell.incident_edge();
    if (!first) continue;
    const BoostDiagram::edge_type* e = first;
    do {
      const size_t other = e->twin()->cell()->source_index();
      VoronoiEdge edge;
      edge.neighbour = static_cast<int>(other);
      const BoostDiagram::vertex_type* v0 = e->vertex0();
      const BoostDiagram::vertex_type* v1 = e->vertex1();
      if (v0 && v1) {
        edge.kind = VoronoiEdge::Kind::Segment;
        edge.start = ToVec2(fromGrid(*v0));
        edge.end = ToVec2(fromGrid(*v1));
      } else if (v0 || v1) {
        // The edge runs along the two sites' bisector, perpendicular to the line between
        // them; the cell's site is on its left, so it leaves v0 (or arrives at v1) along the
        // site-to-neighbour vector turned a quarter counter-clockwise.
        const engine::Vec2 a = _sites[site], b = _sites[other];
        const engine::Vec2 along = engine::Vec2(a.y - b.y, b.x - a.x).Normalized();
        edge.kind = VoronoiEdge::Kind::Ray;
        edge.start = ToVec2(fromGrid(v0 ? *v0 : *v1));
        edge.direction = v0 ? along : -along;
      } else {
        _error = "the Voronoi diagram has an unbounded line edge (all sites on one line)";
        _edges.clear();
        for (CellRange& c : _cells)
          c = {};
        return;
      }
      _edges.push_back(edge);
      e = e->next();
    } while (e != first);
    range.count = static_cast<int>(_edges.size()) - range.first;
  }
}

bool VoronoiDiagram::HasCell(int index) const {
  return Ok() && index >= 0 && index < SiteCount() && _cells[static_cast<size_t>(index)].exists;
}

std::span<const VoronoiEdge> VoronoiDiagram::Cell(int index) const {
  if (!HasCell(index)) return {};
  const CellRange& range = _cells[static_cast<size_t>(index)];
  return {_edges.data() + range.first, static_cast<size_t>(range.count)};
}

void VoronoiDiagram::ClipToCell(std::span<const engine::Vec2> polygon, int index,
                                std::vector<engine::Vec2>& out) const {
  out.clear();
  if (!HasCell(index) || polygon.size() < 3) return;

  std::vector<Point> current, next;
  LoadPolygon(polygon, 8, current, next);
  const double inputArea = std::fabs(SignedArea(current));

  const engine::Vec2 site = _sites[static_cast<size_t>(index)];
  for (const VoronoiEdge& edge : Cell(index)) {
    // Keep the site's side of the line of every cell edge.
    ClipByBisector(site, _sites[static_cast<size_t>(edge.neighbour)], current, next);
    if (current.size() < 3) return;
  }
  FinishOutline(current, next, inputArea, out);
}

}  // namespace platform
