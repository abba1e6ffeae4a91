#pragma once
// Draws the mesh of the MeshFilter on the same object with this renderer's material.

#include "engine/core/object.h"
#include "engine/render/renderer.h"

namespace engine {

class Mesh;
class MeshFilter;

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

 private:
  // The filter found last: looking it up walks the object's components, a cast each, and the
  // mesh is asked for every frame.
  mutable Ref<MeshFilter> _filter;
};

}  // namespace engine
