#include "engine/physics/mesh_collider.h"

namespace engine {

void MeshCollider::SetMesh(std::span<const Vec3> vertices, std::span<const uint32_t> triangles) {
  auto mesh = std::make_shared<MeshData>();
  mesh->vertices.assign(vertices.begin(), vertices.end());
  mesh->indices.assign(triangles.begin(), triangles.end());
  SetMesh(std::move(mesh));
}

void MeshCollider::SetMesh(SharedMeshData mesh) {
  _mesh = std::move(mesh);
  // Rebuild now: callers (a wall that lost material) expect the new surface at once.
  ApplyShapeNow();
}

physics::ShapeDesc MeshCollider::DescribeShape() const {
  physics::ShapeDesc d;
  d.kind = convex ? physics::ShapeKind::ConvexMesh : physics::ShapeKind::TriangleMesh;
  d.mesh = _mesh;
  return d;
}

}  // namespace engine
