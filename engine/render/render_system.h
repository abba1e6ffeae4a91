#pragma once
// The renderer's place in the frame loop: at the drawing step it gathers the main camera,
// the lights and every enabled renderer of its engine, culls what the camera cannot see,
// and hands the frame to the backend (OpenGL, or the null backend when headless).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_backend.h"
#include "engine/render/render_frame.h"

namespace engine {

class Camera;

class RenderSystem final : public EngineSystem {
 public:
  /// A null backend draws nothing (headless runs).
  RenderSystem(Engine& engine, std::unique_ptr<RenderBackend> backend);
  ~RenderSystem() override;

  /// Adds a render system to `engine` and returns it.
  static RenderSystem* Install(Engine& engine, std::unique_ptr<RenderBackend> backend);

  void OnDraw() override;
  /// Gathers and draws one frame now (OnDraw does this each frame).
  void Render();

  RenderBackend& Backend() { return *_backend; }
  bool Headless() const { return _backend->IsNull(); }
  const RenderStats& Stats() const { return _backend->Stats(); }
  /// The frame last handed to the backend (for tests and tools).
  const RenderFrame& LastFrame() const { return _frame; }

  /// Writes what the window shows to a PNG (see SaveScreenshot for when to call it).
  bool Screenshot(const std::string& path, std::string& error);

  /// Gathers the frame as seen by `camera` (no camera: clear colour only).
  void BuildFrame(const Camera* camera, RenderFrame& frame);

 private:
  void AddRibbon(const std::vector<Vec3>& points, const std::vector<float>& widths,
                 const std::vector<Color>& colors, bool loop, const Material* material,
                 const Vec3& cameraPos, RenderFrame& frame);

  Engine& _engine;
  std::unique_ptr<RenderBackend> _backend;
  RenderFrame _frame;
  std::vector<Vec3> _points;
  std::vector<float> _widths;
  std::vector<Color> _colors;
};

}  // namespace engine
