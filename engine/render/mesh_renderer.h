#pragma once
// Draws the mesh of the MeshFilter on the same object with this renderer's material.

#include "engine/render/renderer.h"

namespace engine {

class Mesh;

class MeshRenderer final : public Renderer {
  BRAKKON_COMPONENT(MeshRenderer)

 public:
  /// The mesh drawn: that of the MeshFilter on this object, or nullptr.
  const Mesh* GetMesh() const;
  /// The mesh's bounds in world space (a zero box at the object when there is no mesh).
  Bounds GetBounds() const override;

  template <class F>
  static void DeclareFields(F& f) {
    Renderer::DeclareFields(f);
  }
};

}  // namespace engine
