#pragma once
// Gives its object a 1 x 1 x 1 slab mesh whose two large faces (facing -z and +z) are
// subdivided into a grid and whose vertices carry colours (black: unmarked), so that thick
// glass can paint cracks into it vertex by vertex. The object's scale sizes the slab.

#include "engine/core/component.h"
#include "engine/render/mesh.h"

namespace Brakkon {

class SubdividedSlabMesh : public engine::Component {
  BRAKKON_COMPONENT(SubdividedSlabMesh)

 public:
  /// Grid cells across the large faces along local x and y (each clamped to 1..100).
  int segmentsX = 16;
  int segmentsY = 16;

  template <class F>
  static void DeclareFields(F& f) {
    f("segmentsX", &SubdividedSlabMesh::segmentsX);
    f("segmentsY", &SubdividedSlabMesh::segmentsY);
  }

  /// The slab, centred on the origin.
  static engine::MeshPtr Build(int segmentsX, int segmentsY);

  /// Sets the MeshFilter's mesh (before any Start reads it).
  void Awake() override;
};

}  // namespace Brakkon
