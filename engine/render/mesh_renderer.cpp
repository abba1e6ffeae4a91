/*
 * Finds the mesh through a remembered MeshFilter and moves its local bounds into world space.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/scene_object.h"
#include "engine/render/mesh_filter.h"

namespace engine {

const Mesh* MeshRenderer::GetMesh() const {
  MeshFilter* filter = _filter.Get();
  // A filter queued for destruction is looked up again, so a replacement can take over. While none
  // is found, each call repeats the search.
  if (!filter || filter->IsDestroyQueued()) {
    filter = GetComponent<MeshFilter>();
    _filter = filter;
  }
  return filter ? filter->sharedMesh.get() : nullptr;
}

Bounds MeshRenderer::GetBounds() const {
  const Mesh* mesh = GetMesh();
  const Transform& t = GetTransform();
  if (!mesh) return Bounds(t.GetPosition(), Vec3::Zero());
  return mesh->GetBounds().Transformed(t.GetLocalToWorldMatrix());
}

}  // namespace engine
