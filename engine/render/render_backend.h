#pragma once
// Where a frame's drawing goes: the OpenGL backend, or the null backend of headless runs
// (which draws nothing but reports the same batching statistics).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_frame.h"

namespace engine {

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  /// Draws the frame into the current window (nothing for the null backend).
  virtual void Render(const RenderFrame& frame) = 0;
  /// Statistics of the last Render().
  virtual const RenderStats& Stats() const = 0;
  /// True when nothing is really drawn.
  virtual bool IsNull() const = 0;
  /// Reads the window's current picture as RGBA rows, top row first. False (and an error in
  /// `error`) when there is no picture (null backend).
  virtual bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba,
                          std::string& error) = 0;
};

/// Draws nothing; needs no display and no GL.
std::unique_ptr<RenderBackend> CreateNullBackend();
/// Needs a current OpenGL 3.3 core context (see Window). Returns null and sets `error` when
/// the context is missing or a built-in shader does not compile.
std::unique_ptr<RenderBackend> CreateGlBackend(std::string& error);

/// Orders a frame for drawing: opaque draws grouped by shader, material and mesh (so that
/// runs of equal mesh and material become one instanced draw call), transparent draws and
/// particle batches back to front. The render system calls it before Render().
void SortForDrawing(RenderFrame& frame);
/// How many runs of equal (mesh, material) the list has: the draw calls it costs.
int CountRuns(const std::vector<MeshDraw>& draws);

}  // namespace engine
