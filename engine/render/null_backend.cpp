/*
 * Orders a frame's draws, counts the batches they form, and supplies a backend that draws nothing
 * but still fills in statistics. A batch is a run of neighbouring draws with the same mesh and
 * material, so the counts depend on the order. The null backend does not sort; it counts the frame
 * as it is handed over.
 */
#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_backend.h"
#include "engine/render/stable_sort.h"

namespace engine {

void SortForDrawing(RenderFrame& frame) {
  // Grouping comes before depth, so equal materials and meshes end up side by side and form long
  // runs. The pointer comparisons serve only to group, and their order means nothing. Within a
  // group, nearer draws come first.
  std::sort(frame.opaque.begin(), frame.opaque.end(), [](const MeshDraw& a, const MeshDraw& b) {
    const auto ka = a.material->GetShader().Kind(), kb = b.material->GetShader().Kind();
    if (ka != kb) return ka < kb;
    if (a.material != b.material) return a.material < b.material;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.viewDepth < b.viewDepth;
  });
  // Only depth counts here, farthest first, since blending depends on the order. Draws at equal
  // depth keep their order, so they do not swap places from frame to frame.
  StableSort(frame.transparent,
             [](const MeshDraw& a, const MeshDraw& b) { return a.viewDepth > b.viewDepth; });
  StableSort(frame.particles, [](const ParticleBatch& a, const ParticleBatch& b) {
    return a.viewDepth > b.viewDepth;
  });
}

int CountRuns(const std::vector<MeshDraw>& draws) {
  int runs = 0;
  for (size_t i = 0; i < draws.size(); ++i) {
    // Under one material, the meshes A, A, B, A make three runs: the last A is not joined to the
    // first two.
    if (i == 0 || draws[i].mesh != draws[i - 1].mesh || draws[i].material != draws[i - 1].material)
      ++runs;
  }
  return runs;
}

namespace {

class NullBackend final : public RenderBackend {
 public:
  void Render(const RenderFrame& frame) override {
    _stats = {};
    _stats.meshesDrawn = static_cast<int>(frame.opaque.size() + frame.transparent.size());
    _stats.batches = CountRuns(frame.opaque) + CountRuns(frame.transparent);
    _stats.drawCalls = _stats.batches;
    for (const ParticleBatch& b : frame.particles) {
      // An empty batch adds no draw call; any other adds one, however many particles it holds.
      if (b.count == 0) continue;
      _stats.particlesDrawn += static_cast<int>(b.count);
      ++_stats.drawCalls;
    }
    for (const RibbonBatch& r : frame.ribbons)
      if (!r.vertices.empty()) ++_stats.drawCalls;
  }
  const RenderStats& Stats() const override { return _stats; }
  bool IsNull() const override { return true; }
  bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba,
                  std::string& error) override {
    width = height = 0;
    rgba.clear();
    error = "no picture: the game runs headless (null renderer)";
    return false;
  }

 private:
  RenderStats _stats;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateNullBackend() {
  return std::make_unique<NullBackend>();
}

}  // namespace engine
