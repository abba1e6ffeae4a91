#include "engine/physics/mesh_collider.h"

#include "engine/physics/physics_system.h"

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

void MeshCollider::SetCellMesh(SharedCellMesh cells) {
  _cells = std::move(cells);
  ApplyShapeNow();
}

void MeshCollider::CellMeshChanged(const Vec3& localLo, const Vec3& localHi) {
  // Not in the world yet (or any more): it reads the surface when it goes in.
  if (!_cells || Handle().Empty()) return;
  PhysicsSystem::Of(GetEngine()).World().CellMeshChanged(Handle(), localLo, localHi);
}

physics::ShapeDesc MeshCollider::DescribeShape() const {
  physics::ShapeDesc d;
  d.kind = convex ? physics::ShapeKind::ConvexMesh : physics::ShapeKind::TriangleMesh;
  d.mesh = _mesh;
  if (!convex) d.cells = _cells;
  return d;
}

}  // namespace engine
