#pragma once
// A mesh collider. Not convex: a triangle mesh, for static geometry and kinematic bodies
// (on a moving dynamic body it acts as its convex hull). Convex: the hull of the
// vertices, for moving pieces such as shards. SetMesh replaces the geometry at run time
// (the world rebuilds the shape at once); an empty mesh collides with nothing.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

/// Mesh geometry in content files: {"vertices": [[x, y, z], ...], "triangles": [0, 1, 2, ...]}.
/// Copies share the (immutable) geometry.
template <>
struct FieldCodec<SharedMeshData> {
  static void Load(SharedMeshData& f, const ContentNode& n, LoadContext& ctx) {
    if (!n.IsObject()) {
      ctx.Error("expected an object with \"vertices\" and \"triangles\", found " + n.KindName());
      return;
    }
    auto mesh = std::make_shared<MeshData>();
    ctx.PushField("vertices");
    FieldCodec<std::vector<Vec3>>::Load(mesh->vertices, n.Find("vertices"), ctx);
    ctx.PopField();
    ctx.PushField("triangles");
    FieldCodec<std::vector<uint32_t>>::Load(mesh->indices, n.Find("triangles"), ctx);
    if (mesh->indices.size() % 3 != 0) {
      ctx.Error("the number of triangle indices must be a multiple of 3");
      ctx.PopField();
      return;
    }
    for (uint32_t i : mesh->indices) {
      if (i >= mesh->vertices.size()) {
        ctx.Error("triangle index " + std::to_string(i) + " is past the " +
                  std::to_string(mesh->vertices.size()) + " vertices");
        ctx.PopField();
        return;
      }
    }
    ctx.PopField();
    f = std::move(mesh);
  }
  static void Copy(SharedMeshData& d, const SharedMeshData& s, const CopyContext&) { d = s; }
  static std::string Describe(const SharedMeshData& f) {
    if (!f) return "none";
    return "mesh of " + std::to_string(f->vertices.size()) + " vertices and " +
           std::to_string(f->indices.size() / 3) + " triangles";
  }
};

class MeshCollider : public Collider {
  BRAKKON_COMPONENT(MeshCollider)

 public:
  bool convex = false;

  MeshCollider() { WatchShapeFields(&convex, &_cells + 1); }

  template <class F>
  static void DeclareFields(F& f) {
    Collider::DeclareFields(f);
    f("convex", &MeshCollider::convex);
    f("mesh", &MeshCollider::_mesh);
  }

  /// Copies positions (local space) and triangles (three indices each). Triangles with an
  /// index past the vertices are dropped.
  void SetMesh(std::span<const Vec3> vertices, std::span<const uint32_t> triangles);
  /// Shares geometry that is not going to change (several colliders may use it).
  void SetMesh(SharedMeshData mesh);
  const SharedMeshData& GetMesh() const { return _mesh; }

  /// Collides with a surface made cell by cell (a voxel block) instead of the mesh: the
  /// world reads it where it lies, so its owner re-makes it into the same arrays and then
  /// calls CellMeshChanged, and nothing is rebuilt. Null goes back to the mesh.
  void SetCellMesh(SharedCellMesh cells);
  /// The cell mesh was re-made between `localLo` and `localHi` (local space, before
  /// scale): contacts there are found again and bodies there wake up.
  void CellMeshChanged(const Vec3& localLo, const Vec3& localHi);
  const SharedCellMesh& GetCellMesh() const { return _cells; }

 protected:
  physics::ShapeDesc DescribeShape() const override;

 private:
  SharedMeshData _mesh;
  SharedCellMesh _cells;
};

}  // namespace engine
