#pragma once
// One frame's drawing work as plain data: the view, the lights and what to draw. The render
// system fills it from the scene's components; a backend (GL or null) consumes it. Pointers
// are valid only while the frame is being drawn.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/math/mat4.h"
#include "engine/math/vec.h"

namespace engine {

class Mesh;
class Material;

enum class LightType : uint8_t { Directional, Point };

struct LightData {
  LightType type = LightType::Directional;
  Vec3 position;             // point lights
  Vec3 direction{0, -1, 0};  // directional: the direction the light travels
  Color color = Color::White();
  float intensity = 1.0f;
  float range = 10.0f;  // point lights: no light beyond this distance (m)
};

struct RenderView {
  Mat4 view;
  Mat4 projection;
  Vec3 position;
  Vec3 forward{0, 0, 1};
  Color clearColor{0.53f, 0.73f, 0.9f, 1.0f};
  /// Viewport as fractions of the window: x, y, width, height.
  Vec4 rect{0, 0, 1, 1};
};

struct MeshDraw {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  Mat4 model;
  float viewDepth = 0.0f;  // distance along the view direction, for sorting
};

/// One camera-facing particle.
struct ParticleInstance {
  Vec3 position;
  float size = 1.0f;
  Color color = Color::White();
  float rotation = 0.0f;  // radians about the view axis
};

/// One particle system's draw: its particles are `count` instances of the frame's
/// particle list from `first` on.
struct ParticleBatch {
  const Material* material = nullptr;
  uint32_t first = 0;
  uint32_t count = 0;
  float viewDepth = 0.0f;
};

/// Triangles with positions and colours, already facing the camera (lines and trails).
struct RibbonVertex {
  Vec3 position;
  Color color;
};

struct RibbonBatch {
  const Material* material = nullptr;
  std::vector<RibbonVertex> vertices;  // triangle list
};

struct RenderFrame {
  RenderView view;
  std::vector<LightData> lights;
  Color ambientSky;
  Color ambientGround;
  std::vector<MeshDraw> opaque;
  std::vector<MeshDraw> transparent;
  std::vector<ParticleBatch> particles;
  /// Every particle batch's instances, one after another.
  std::vector<ParticleInstance> particleInstances;
  std::vector<RibbonBatch> ribbons;
  float time = 0.0f;  // game time in seconds, for animated shaders
  float renderScale = 1.0f;
  bool hdr = true;
  bool shadows = true;
  float shadowDistance = 30.0f;
  int width = 0;  // window size in pixels
  int height = 0;

  /// Empties the lists and keeps their capacity (also the ribbon buffers, for the next
  /// frame's batches).
  void Clear() {
    lights.clear();
    opaque.clear();
    transparent.clear();
    particles.clear();
    particleInstances.clear();
    // Once a frame draws more ribbons than there are buffers, twice as many buffers, each with
    // room for the longest ribbon: frames drawing a few more than any before allocate nothing.
    if (ribbons.size() > _ribbonBuffers) _ribbonBuffers = 2 * ribbons.size();
    const size_t buffers = _ribbonBuffers;
    if (_spareRibbons.capacity() < buffers) _spareRibbons.reserve(buffers);
    if (ribbons.capacity() < buffers) ribbons.reserve(buffers);
    for (RibbonBatch& r : ribbons) {
      r.vertices.clear();
      _spareRibbons.push_back(std::move(r.vertices));
    }
    ribbons.clear();
    while (_spareRibbons.size() < buffers) {
      _spareRibbons.emplace_back();
      _spareRibbons.back().reserve(_mostRibbonVertices);
    }
  }
  /// Room for `batches` particle batches and `instances` particles in all, made now so that
  /// filling the frame allocates nothing.
  void ReserveParticles(size_t batches, size_t instances) {
    if (particles.capacity() < batches) particles.reserve(batches);
    if (particleInstances.capacity() < instances) particleInstances.reserve(instances);
  }
  /// A new batch whose instances are those appended to particleInstances from now until
  /// EndParticleBatch.
  ParticleBatch& BeginParticleBatch() {
    ParticleBatch& b = particles.emplace_back();
    b.first = static_cast<uint32_t>(particleInstances.size());
    return b;
  }
  void EndParticleBatch(ParticleBatch& b) {
    b.count = static_cast<uint32_t>(particleInstances.size()) - b.first;
  }
  /// The instances of a batch of this frame.
  const ParticleInstance* ParticlesOf(const ParticleBatch& b) const {
    return particleInstances.data() + b.first;
  }
  /// A new ribbon batch with room for `vertices` (each batch gets room for the longest ribbon
  /// yet, so that a buffer passed from a short ribbon to a long one does not grow).
  RibbonBatch& AddRibbonBatch(size_t vertices) {
    RibbonBatch& r = ribbons.emplace_back();
    if (!_spareRibbons.empty()) {
      r.vertices = std::move(_spareRibbons.back());
      _spareRibbons.pop_back();
    }
    _mostRibbonVertices = std::max(_mostRibbonVertices, vertices);
    r.vertices.reserve(_mostRibbonVertices);
    return r;
  }

 private:
  std::vector<std::vector<RibbonVertex>> _spareRibbons;
  size_t _ribbonBuffers = 0;
  size_t _mostRibbonVertices = 0;
};

struct RenderStats {
  int drawCalls = 0;
  int meshesDrawn = 0;  // mesh draws after culling, before batching
  int particlesDrawn = 0;
  int batches = 0;
};

}  // namespace engine
