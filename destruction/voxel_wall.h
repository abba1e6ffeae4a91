#pragma once
// A wall or beam of density samples meshed with marching cubes; weapons eat it away.
//
// The block spans -_size/2 .. +_size/2 in local space, one cell per local unit, with a
// density sample at every grid point: at or below _terrainSurface is material, above it is
// empty. Hits raise densities towards 1; the block re-meshes at most once per frame, in its
// late step, and disappears (renderer and collider off) once almost nothing is left.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "destruction/position_index_map.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/math/vec.h"
#include "engine/render/mesh.h"

namespace engine {
struct CellMesh;
class MeshFilter;
class MeshRenderer;
class MeshCollider;
}  // namespace engine

namespace Brakkon {

class VoxelWall : public engine::Component {
  BRAKKON_COMPONENT(VoxelWall)

 public:
  enum class StructureType : int32_t { Wall = 0, Beam = 1 };

  /// (wall, world point on the block nearest the hit, outward unit direction there, how
  /// much the hit emptied: the sum of the density it added over the grid points): raised by
  /// RemoveTerrain when a hit takes material away; the block's rubble listens.
  using MaterialLostHandler = engine::Event<VoxelWall&, engine::Vec3, engine::Vec3, float>;
  static inline MaterialLostHandler onMaterialLostE;

  /// The block's extent in cells along local x, y, z (whole numbers; editor data).
  engine::Vec3 _size{4, 4, 2};
  /// The initial shape.
  StructureType _structureType = StructureType::Wall;

  /// Removes material around world point `pos`: grid points closer than `brushSize` (local
  /// units) move towards empty by up to `amplitude`, most at the centre. Re-meshed in this
  /// frame's late step.
  void RemoveTerrain(const engine::Vec3& pos, float brushSize, float amplitude);
  /// Restores the initial densities and re-meshes: the block is whole again. The argument
  /// does not affect the geometry.
  void PopulateChunk(const engine::Vec3& chunkPos);
  /// Re-meshes the whole block now.
  void CreateMeshData();

  /// The density at grid point (i, j, k); the grid has Samples() points per axis.
  float Density(int i, int j, int k) const { return _terrainMap[SampleIndex(i, j, k)]; }
  void SetDensity(int i, int j, int k, float density) {
    _terrainMap[SampleIndex(i, j, k)] = density;
  }
  std::array<int, 3> Samples() const { return {_samplesX, _samplesY, _samplesZ}; }
  /// Material was removed since the last re-mesh.
  bool ChangesMade() const { return _changesMade; }
  const engine::MeshPtr& GetMesh() const { return _mesh; }
  /// The surface as the collider reads it: the mesh's triangles, cell by cell.
  const std::shared_ptr<engine::CellMesh>& GetCellMesh() const { return _cells; }
  int VertexCount() const { return _vertsCount; }

  /// The point where the surface at level `surface` crosses the edge p1 -> p2 with densities
  /// da and db; the edge's midpoint when the densities are equal.
  static engine::Vec3 EdgeVertex(const engine::Vec3& p1, const engine::Vec3& p2, float da, float db,
                                 float surface);

  void Awake() override;
  void LateUpdate() override;

  /// The largest block content may describe: cells along one axis, and cells in all.
  static constexpr int kMostCellsPerAxis = 256;
  static constexpr int kMostCells = 65536;
  void CheckLoaded(engine::LoadContext& ctx) const;

  template <class F>
  static void DeclareFields(F& f) {
    f("_size", &VoxelWall::_size);
    f("_structureType", &VoxelWall::_structureType);
  }

 private:
  void OnSpawn();
  void AnnounceMaterialLost(const engine::Vec3& localHit, float emptied);
  void PopulateTerrainMap();
  void MarchCube(int x, int y, int z);
  int GetCubeConfiguration() const;
  float SampleTerrain(int x, int y, int z) const { return Density(x, y, z); }
  void CreateTriangle(int x, int y, int z, int edge);
  uint32_t VertForIndices(const engine::Vec3& vert);
  void ClearMeshData();
  void BuildMesh();
  void ReserveMeshRoom(size_t cells, size_t vertices);
  void MarkChanged(int i0, int i1, int j0, int j1, int k0, int k1);
  size_t SampleIndex(int i, int j, int k) const {
    return (static_cast<size_t>(i) * static_cast<size_t>(_samplesY) + static_cast<size_t>(j)) *
               static_cast<size_t>(_samplesZ) +
           static_cast<size_t>(k);
  }

  engine::MeshPtr _mesh;
  engine::Ref<engine::MeshFilter> _meshFilter;
  engine::Ref<engine::MeshRenderer> _meshRenderer;
  engine::Ref<engine::MeshCollider> _meshCollider;

  std::vector<float> _terrainMap;
  int _samplesX = 0, _samplesY = 0, _samplesZ = 0;
  float _terrainSurface = 0.5f;
  std::array<float, 8> _cube{};
  int _cubeCorners = 8;

  // The re-mesh is built here, then traded with the collider's surface (both keep their
  // room, so neither allocates once reserved).
  std::vector<engine::Vec3> _vertices;
  std::vector<uint32_t> _triangles;
  std::vector<uint32_t> _cellStart;
  std::shared_ptr<engine::CellMesh> _cells;
  // Grid points changed since the last re-mesh, as an index box; lo > hi: none recorded
  // (a full re-mesh then tells the collider the whole block changed).
  std::array<int, 3> _changedLo{1, 1, 1}, _changedHi{0, 0, 0};
  PositionIndexMap _verticesDictionary;
  int _vertsCount = 0;
  bool _changesMade = false;
};

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::VoxelWall::StructureType> {
  using T = Brakkon::VoxelWall::StructureType;
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 2> kNames{"Wall", "Beam"};
  static constexpr std::array<T, 2> kValues{T::Wall, T::Beam};
};
