#pragma once
// Holds the mesh that a MeshRenderer on the same object draws.

#include "engine/core/component.h"
#include "engine/render/mesh.h"
#include "engine/render/render_fields.h"

namespace engine {

class MeshFilter final : public Component {
  BRAKKON_COMPONENT(MeshFilter)

 public:
  /// Shared with copies of this object; null shows nothing.
  MeshPtr sharedMesh;

  template <class F>
  static void DeclareFields(F& f) {
    f("mesh", &MeshFilter::sharedMesh);
  }
};

}  // namespace engine
