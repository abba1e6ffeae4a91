/*
 * Edits the points of a line with index checks and turns them into world-space points, from which
 * the bounds are also computed.
 */
#include "engine/render/line_renderer.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

void LineRenderer::SetPosition(int index, const Vec3& position) {
  if (index < 0 || index >= PositionCount()) {
    Log::Warning(Log::Join("LineRenderer on '", GetSceneObject().GetName(), "': index ", index,
                           " is outside the ", PositionCount(), " points"));
    return;
  }
  positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) return {};
  return positions[static_cast<size_t>(index)];
}

// `out` must not be `positions` itself, because it is emptied before the points are read.
void LineRenderer::WorldPoints(std::vector<Vec3>& out) const {
  out.clear();
  if (useWorldSpace) {
    out = positions;
    return;
  }
  const Mat4& m = GetTransform().GetLocalToWorldMatrix();
  for (const Vec3& p : positions)
    out.push_back(m.MultiplyPoint3x4(p));
}

Bounds LineRenderer::GetBounds() const {
  std::vector<Vec3> points;
  WorldPoints(points);
  if (points.empty()) return Bounds(GetTransform().GetPosition(), Vec3::Zero());
  // Starts at the first point rather than a default box, so the origin is not drawn into the
  // bounds.
  Bounds b(points[0], Vec3::Zero());
  for (const Vec3& p : points)
    b.Encapsulate(p);
  // The points alone leave out the ribbon's width, so the box grows by the wider end.
  b.Expand(std::max(startWidth, endWidth));
  return b;
}

}  // namespace engine
