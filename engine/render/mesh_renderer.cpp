#include "engine/render/mesh_renderer.h"

#include "engine/core/scene_object.h"
#include "engine/render/mesh_filter.h"

namespace engine {

const Mesh* MeshRenderer::GetMesh() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  return filter ? filter->sharedMesh.get() : nullptr;
}

Bounds MeshRenderer::GetBounds() const {
  const Mesh* mesh = GetMesh();
  const Transform& t = GetTransform();
  if (!mesh) return Bounds(t.GetPosition(), Vec3::Zero());
  return mesh->GetBounds().Transformed(t.GetLocalToWorldMatrix());
}

}  // namespace engine
