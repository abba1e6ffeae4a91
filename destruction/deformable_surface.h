#pragma once
// A dentable surface; also the owner of the two physics layers of deformable geometry.
//
// Works on a copy of its object's mesh taken when it is created. Vertex colours carry the
// state: green above 0 marks a vertex that never dents; red records how strongly the vertex
// has been hit (0 untouched, 1 fully marked), which a surface shader can show.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "engine/render/mesh.h"

namespace engine {
class MeshCollider;
class MeshFilter;
}  // namespace engine

namespace Brakkon {

class DeformableSurface : public engine::Component {
  BRAKKON_COMPONENT(DeformableSurface)

 public:
  /// The physics layer of voxel walls and dentable surfaces.
  static constexpr int deformableSurfaceLayer = 13;
  /// A second deformable layer.
  static constexpr int deformableSurfaceLayer2 = 14;

  /// Dents the surface around world point `position`: vertices within `range` (world units)
  /// are marked red, those within half of it are pushed towards their local -z by up to 1.
  /// `noEffect` has no influence.
  void DeformMesh(const engine::Vec3& position, float range, float intensity, bool noEffect);

  const engine::MeshPtr& GetMesh() const { return _mesh; }
  const std::vector<engine::Vec3>& Vertices() const { return _verts; }
  const std::vector<engine::Color>& Colours() const { return _colours; }

  void Awake() override;

 private:
  engine::MeshPtr _mesh;
  engine::Ref<engine::MeshCollider> _meshCollider;
  engine::Ref<engine::MeshFilter> _meshFilter;
  std::vector<engine::Vec3> _verts;
  std::vector<uint32_t> _triangles;
  std::vector<engine::Vec2> _uvs;
  std::vector<engine::Color> _colours;
  int _vertCount = 0;
};

}  // namespace Brakkon
