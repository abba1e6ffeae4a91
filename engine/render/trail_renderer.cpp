#include "engine/render/trail_renderer.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {

void TrailRenderer::OnEnable() {
  Renderer::OnEnable();
  _points.clear();
}

void TrailRenderer::LateUpdate() {
  const double now = GetEngine().GetClock().GameTime();
  const double lifetime = time > 0.0f ? time : 0.0;
  std::erase_if(_points, [&](const Point& p) { return now - p.birth > lifetime; });
  if (!emitting) return;
  const Vec3 here = GetTransform().GetPosition();
  if (_points.empty() ||
      Vec3::Distance(_points.back().position, here) >= std::max(minVertexDistance, 1e-4f))
    _points.push_back({here, now});
}

Bounds TrailRenderer::GetBounds() const {
  if (_points.empty()) return Bounds(GetTransform().GetPosition(), Vec3::Zero());
  Bounds b(_points[0].position, Vec3::Zero());
  for (const Point& p : _points)
    b.Encapsulate(p.position);
  b.Expand(std::max(startWidth, endWidth));
  return b;
}

}  // namespace engine
