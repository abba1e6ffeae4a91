#pragma once
// Leaves a fading ribbon behind its moving object: a point is added whenever the object has
// moved minVertexDistance, and each point lives `time` seconds of game time.

#include <vector>

#include "engine/core/fields.h"
#include "engine/render/renderer.h"

namespace engine {

class TrailRenderer final : public Renderer {
  BRAKKON_COMPONENT(TrailRenderer)

 public:
  float time = 1.0f;               // seconds a point lives
  float minVertexDistance = 0.1f;  // m
  float startWidth = 0.2f;         // at the object
  float endWidth = 0.0f;           // at the oldest point
  Color startColor = Color::White();
  Color endColor{1, 1, 1, 0};
  /// While false no new points are added; the trail still fades.
  bool emitting = true;

  /// Removes every point at once.
  void Clear() { _points.clear(); }
  int PositionCount() const { return static_cast<int>(_points.size()); }
  Vec3 GetPosition(int index) const { return _points[static_cast<size_t>(index)].position; }
  /// Points oldest first, with their age in seconds (for drawing).
  struct Point {
    Vec3 position;
    double birth;
  };
  const std::vector<Point>& Points() const { return _points; }
  Bounds GetBounds() const override;

  void OnEnable() override;
  void LateUpdate() override;

  /// The longest trail content may ask for: a point a frame is kept for `time` seconds.
  static constexpr float kLongestTime = 60.0f;
  void CheckLoaded(LoadContext& ctx) const {
    if (time > kLongestTime)
      FieldLimitError(ctx, "TrailRenderer.time", time, kLongestTime, "seconds of trail");
  }

  template <class F>
  static void DeclareFields(F& f) {
    Renderer::DeclareFields(f);
    f("time", &TrailRenderer::time);
    f("minVertexDistance", &TrailRenderer::minVertexDistance);
    f("startWidth", &TrailRenderer::startWidth);
    f("endWidth", &TrailRenderer::endWidth);
    f("startColor", &TrailRenderer::startColor);
    f("endColor", &TrailRenderer::endColor);
    f("emitting", &TrailRenderer::emitting);
  }

 private:
  std::vector<Point> _points;
};

}  // namespace engine
