#pragma once
// A ribbon through a list of points that always faces the camera, with a width and colour
// that run from the start to the end of the line.

#include <vector>

#include "engine/render/renderer.h"

namespace engine {

class LineRenderer final : public Renderer {
  BRAKKON_COMPONENT(LineRenderer)

 public:
  /// The points, in world space (or in the object's space when useWorldSpace is false).
  std::vector<Vec3> positions;
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f;  // m
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();

  int PositionCount() const { return static_cast<int>(positions.size()); }
  /// New points start at the origin.
  void SetPositionCount(int count) { positions.resize(count > 0 ? static_cast<size_t>(count) : 0); }
  /// Ignored (with a log line) for an index outside [0, PositionCount()).
  void SetPosition(int index, const Vec3& position);
  Vec3 GetPosition(int index) const;
  void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }
  void SetWidth(float start, float end) {
    startWidth = start;
    endWidth = end;
  }

  /// The points in world space.
  void WorldPoints(std::vector<Vec3>& out) const;
  Bounds GetBounds() const override;

  template <class F>
  static void DeclareFields(F& f) {
    Renderer::DeclareFields(f);
    f("positions", &LineRenderer::positions);
    f("useWorldSpace", &LineRenderer::useWorldSpace);
    f("loop", &LineRenderer::loop);
    f("startWidth", &LineRenderer::startWidth);
    f("endWidth", &LineRenderer::endWidth);
    f("startColor", &LineRenderer::startColor);
    f("endColor", &LineRenderer::endColor);
  }
};

}  // namespace engine
