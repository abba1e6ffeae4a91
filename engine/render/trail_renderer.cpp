#include "engine/render/trail_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {

void TrailRenderer::OnEnable() {
  Renderer::OnEnable();
  _points.clear();
  // Room for the points of a trail drawn at 60 frames a second (one a frame at most), made
  // when it is first switched on: a pooled tracer then allocates nothing in flight.
  constexpr float kFramesPerSecond = 60.0f;
  constexpr size_t kMostReserved = 512;
  const size_t frames =
      static_cast<size_t>(std::ceil(std::clamp(time, 0.0f, kLongestTime) * kFramesPerSecond)) + 2;
  const size_t room = std::min(frames, kMostReserved);
  if (_points.capacity() < room) _points.reserve(room);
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
