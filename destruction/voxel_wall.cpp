/*
 * Keeps a grid of densities, lets hits raise them, and turns the grid into a triangle surface that
 * the renderer and the collider both use. RemoveTerrain changes densities and records the touched
 * index box; LateUpdate then calls CreateMeshData once, which marches the cells into working
 * arrays, and BuildMesh swaps these with the collider's arrays and copies them into the mesh.
 * OnSpawn has to size the grid and reserve room before any of this. Positions are in cells,
 * centred on the block, so hits, mesh and collider agree on one local space.
 */
#include "destruction/voxel_wall.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "destruction/lookup_tables.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/physics/cell_mesh.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"

namespace Brakkon {
namespace {

constexpr float kInitialEmpty = 0.5001f;    // just above the surface level: empty
constexpr int kVanishVertexCount = 10;      // at or below this many vertices the block is gone
constexpr int kMostMeshVertices = 65536;    // what 16-bit indices can address
constexpr size_t kMostIndicesPerCell = 15;  // marching cubes: up to 5 triangles a cell
// Room reserved up front for a re-mesh's triangle indices; larger blocks grow as they go.
constexpr size_t kMostReservedIndices = size_t{1} << 18;

// Whole cells along one axis: 4.7 gives 4, and anything below 1 gives 0. The cap comes before the
// cast, since casting a float too large for int is undefined.
int Cells(float size) {
  if (!(size > 0)) return 0;  // also NaN
  return static_cast<int>(std::min(size, static_cast<float>(VoxelWall::kMostCellsPerAxis)));
}

// The most vertices a surface on this grid can have: one per grid edge.
size_t MostVertices(size_t nx, size_t ny, size_t nz) {
  // Each axis has one edge fewer than samples, times the samples across it. The default 4 x 4 x 2
  // block has 5 x 5 x 3 samples: 60 + 60 + 50 = 170. Every argument must be at least 1, or the
  // subtraction wraps.
  return (nx - 1) * ny * nz + nx * (ny - 1) * nz + nx * ny * (nz - 1);
}

}  // namespace

void VoxelWall::CheckLoaded(engine::LoadContext& ctx) const {
  static constexpr const char* kAxis[] = {"x", "y", "z"};
  const float axes[] = {_size.x, _size.y, _size.z};
  double cells = 1;
  for (int a = 0; a < 3; ++a) {
    if (axes[a] > kMostCellsPerAxis)
      engine::FieldLimitError(ctx, "VoxelWall._size", axes[a], kMostCellsPerAxis,
                              std::string("cells along ") + kAxis[a]);
    cells *= std::max(std::floor(axes[a]), 0.0f);
  }
  if (cells > kMostCells)
    engine::FieldLimitError(ctx, "VoxelWall._size", cells, kMostCells, "cells in all");
}

void VoxelWall::Awake() {
  OnSpawn();
  // A second fill and mesh on creation: cheap, and it leaves the mesh buffers warm.
  PopulateTerrainMap();
  CreateMeshData();
}

void VoxelWall::OnSpawn() {
  _cube.fill(0.0f);
  if (!_meshFilter) _meshFilter = GetComponent<engine::MeshFilter>();
  // A mesh of its own: a filter mesh shared with the template's other copies must not show
  // this block's damage.
  _mesh = std::make_shared<engine::Mesh>(engine::IndexFormat::UInt16);
  _mesh->name = GetSceneObject().GetName() + " voxels";
  if (engine::MeshFilter* filter = _meshFilter.Get()) filter->sharedMesh = _mesh;
  _meshRenderer = GetComponent<engine::MeshRenderer>();
  _meshCollider = GetComponent<engine::MeshCollider>();
  // The collider reads the surface cell by cell, in place: a re-mesh rebuilds nothing.
  _cells = std::make_shared<engine::CellMesh>();
  // The collider gets the still empty CellMesh; later re-meshes refill this same object, so it
  // must not be replaced without another SetCellMesh.
  if (engine::MeshCollider* collider = _meshCollider.Get()) collider->SetCellMesh(_cells);

  // n cells need n + 1 grid points. A zero size still leaves one sample, giving no cells and a
  // hidden block.
  _samplesX = Cells(_size.x) + 1;
  _samplesY = Cells(_size.y) + 1;
  _samplesZ = Cells(_size.z) + 1;
  _terrainMap.assign(static_cast<size_t>(_samplesX) * static_cast<size_t>(_samplesY) *
                         static_cast<size_t>(_samplesZ),
                     0.0f);
  const size_t most = MostVertices(static_cast<size_t>(_samplesX), static_cast<size_t>(_samplesY),
                                   static_cast<size_t>(_samplesZ));
  if (_size.x != std::floor(_size.x) || _size.y != std::floor(_size.y) ||
      _size.z != std::floor(_size.z))
    engine::Log::Warning(engine::Log::Join("VoxelWall '", GetSceneObject().Path(), "': size ",
                                           _size.x, " x ", _size.y, " x ", _size.z,
                                           " is not whole cells; the block uses ", _samplesX - 1,
                                           " x ", _samplesY - 1, " x ", _samplesZ - 1));
  if (most > static_cast<size_t>(kMostMeshVertices))
    engine::Log::Warning(engine::Log::Join("VoxelWall '", GetSceneObject().Path(), "': a block of ",
                                           _size.x, " x ", _size.y, " x ", _size.z,
                                           " cells can outgrow 16-bit mesh indices (up to ", most,
                                           " vertices); make it smaller"));
  _cells->cells = {_samplesX - 1, _samplesY - 1, _samplesZ - 1};
  _cells->origin = {-static_cast<float>(_samplesX - 1) * 0.5f,
                    -static_cast<float>(_samplesY - 1) * 0.5f,
                    -static_cast<float>(_samplesZ - 1) * 0.5f};
  ReserveMeshRoom(_cells->CellCount(), std::min(most, static_cast<size_t>(kMostMeshVertices)));
  PopulateTerrainMap();
  CreateMeshData();
}

void VoxelWall::ReserveMeshRoom(size_t cells, size_t vertices) {
  // Both halves of each swapped pair get the same room, otherwise alternate re-meshes could
  // allocate. The index cap of 262144 is reached at 17477 cells.
  const size_t indices = std::min(cells * kMostIndicesPerCell, kMostReservedIndices);
  for (std::vector<engine::Vec3>* v : {&_vertices, &_cells->vertices})
    v->reserve(vertices);
  for (std::vector<uint32_t>* v : {&_triangles, &_cells->indices})
    v->reserve(indices);
  for (std::vector<uint32_t>* v : {&_cellStart, &_cells->cellStart})
    v->reserve(cells + 1);
  _verticesDictionary.Reserve(vertices);
}

void VoxelWall::MarkChanged(int i0, int i1, int j0, int j1, int k0, int k1) {
  const std::array<int, 3> lo{i0, j0, k0}, hi{i1, j1, k1};
  // Grows the box to hold both the old and the new one. Axis 0 alone tells whether a box is
  // recorded, so callers must pass i0 <= i1.
  const bool none = _changedLo[0] > _changedHi[0];
  for (size_t a = 0; a < 3; ++a) {
    _changedLo[a] = none ? lo[a] : std::min(_changedLo[a], lo[a]);
    _changedHi[a] = none ? hi[a] : std::max(_changedHi[a], hi[a]);
  }
}

void VoxelWall::PopulateTerrainMap() {
  std::fill(_terrainMap.begin(), _terrainMap.end(), 0.0f);
  const int sx = _samplesX - 1, sz = _samplesZ - 1;
  for (int i = 0; i < _samplesX; ++i)
    for (int j = 0; j < _samplesY; ++j)
      for (int k = 0; k < _samplesZ; ++k) {
        // Only outer samples become empty, so the surface forms just inside them: going from
        // 0.5001 to 0 crosses 0.5 at 0.0002 of a cell. A wall gets a front face only, a beam its
        // four long sides and open ends. A beam needs two or more cells along x and z to keep any
        // material.
        bool outer = false;
        switch (_structureType) {
          case StructureType::Wall:
            outer = k == 0;
            break;
          case StructureType::Beam:
            outer = i == 0 || i == sx || k == 0 || k == sz;
            break;
        }
        if (outer) SetDensity(i, j, k, kInitialEmpty);
      }
}

void VoxelWall::RemoveTerrain(const engine::Vec3& pos, float brushSize, float amplitude) {
  if (_terrainMap.empty() || !(brushSize > 0)) return;
  const engine::Vec3 p = GetTransform().InverseTransformPoint(pos);
  const engine::Vec3 half{static_cast<float>(_samplesX - 1) * 0.5f,
                          static_cast<float>(_samplesY - 1) * 0.5f,
                          static_cast<float>(_samplesZ - 1) * 0.5f};
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  // Only grid points inside the brush's box can be reached.
  const auto range = [&](float centre, float halfSize, int samples, int& lo, int& hi) {
    // A brush wholly off the block must give an empty range: with last = 4, a centre at index 10
    // and brush 1, lo is 5 and hi is 4; off the low side, lo is 0 and hi is -1. Clamping before
    // the cast also keeps huge values within int.
    const float last = static_cast<float>(samples - 1);
    lo = static_cast<int>(std::clamp(std::floor(centre + halfSize - brushSize), 0.0f, last + 1));
    hi = static_cast<int>(std::clamp(std::ceil(centre + halfSize + brushSize), -1.0f, last));
  };
  int i0, i1, j0, j1, k0, k1;
  range(p.x, half.x, _samplesX, i0, i1);
  range(p.y, half.y, _samplesY, j0, j1);
  range(p.z, half.z, _samplesZ, k0, k1);
  float emptied = 0;
  bool touched = false;
  for (int i = i0; i <= i1; ++i)
    for (int j = j0; j <= j1; ++j)
      for (int k = k0; k <= k1; ++k) {
        const engine::Vec3 q{static_cast<float>(i) - half.x, static_cast<float>(j) - half.y,
                             static_cast<float>(k) - half.z};
        const float d = (q - p).Length();
        if (d >= brushSize) continue;
        float& density = _terrainMap[SampleIndex(i, j, k)];
        const float before = density;
        // Falloff is linear in distance. With brush 2, amplitude 0.5 and d = 1 the weight is 0.25,
        // so repeated hits take a solid point to 0.25, 0.4375 and 0.578, the third crossing the
        // 0.5 surface. A density of 1 no longer changes and adds nothing to emptied.
        density = engine::mathf::Lerp(density, 1.0f,
                                      engine::mathf::Clamp01((1 - d / brushSize) * amplitude));
        _changesMade = true;
        touched = true;
        emptied += density - before;
      }
  if (touched) MarkChanged(i0, i1, j0, j1, k0, k1);
  if (emptied > 0 && onMaterialLostE.HasListeners()) AnnounceMaterialLost(p, emptied);
}

void VoxelWall::AnnounceMaterialLost(const engine::Vec3& localHit, float emptied) {
  const engine::Vec3 half = _size * 0.5f;
  // A blast's centre may stand off the block: what is shed comes from the block itself.
  const engine::Vec3 onBlock{std::clamp(localHit.x, -half.x, half.x),
                             std::clamp(localHit.y, -half.y, half.y),
                             std::clamp(localHit.z, -half.z, half.z)};
  // Out of the front face of a wall; out of the nearest long side of a beam.
  engine::Vec3 outward{0, 0, -1};
  // The direction points away from the local y axis: x = 1, z = 1 gives the diagonal between two
  // sides. A hit on the axis itself has no direction to normalise and keeps -z.
  if (_structureType == StructureType::Beam) {
    const engine::Vec3 across{onBlock.x, 0, onBlock.z};
    if (across.Length() > 1e-3f) outward = across.Normalized();
  }
  const engine::Transform& t = GetTransform();
  onMaterialLostE.Raise(*this, t.TransformPoint(onBlock),
                        t.TransformDirection(outward).Normalized(), emptied);
}

void VoxelWall::LateUpdate() {
  if (!_changesMade) return;
  // However many hits land in a frame, they cost one re-mesh. SetDensity does not set this flag,
  // so whoever uses it must call CreateMeshData.
  _changesMade = false;
  CreateMeshData();
  engine::EventLog::Write("voxel_remeshed", {{"vertices", _vertsCount}});
}

void VoxelWall::PopulateChunk(const engine::Vec3& /*chunkPos*/) {
  PopulateTerrainMap();
  _changesMade = false;
  CreateMeshData();
  // Whole again: show and collide again if the block had been eaten away.
  if (_vertsCount > kVanishVertexCount) {
    // BuildMesh switches these off but never on again.
    if (engine::MeshRenderer* renderer = _meshRenderer.Get()) renderer->SetEnabled(true);
    if (engine::MeshCollider* collider = _meshCollider.Get()) collider->SetEnabled(true);
  }
}

void VoxelWall::CreateMeshData() {
  ClearMeshData();
  // Cells in the order the collider numbers them, each one's triangles together.
  for (int x = 0; x + 1 < _samplesX; ++x)
    for (int y = 0; y + 1 < _samplesY; ++y)
      for (int z = 0; z + 1 < _samplesZ; ++z) {
        // Cell n owns the indices from _cellStart[n] up to _cellStart[n + 1]; equal values mean a
        // cell with no surface. The closing entry after the loops gives the last cell its end.
        _cellStart.push_back(static_cast<uint32_t>(_triangles.size()));
        MarchCube(x, y, z);
      }
  _cellStart.push_back(static_cast<uint32_t>(_triangles.size()));
  BuildMesh();
  // Reset only after BuildMesh, which reads the box to tell the collider what changed.
  _changedLo = {1, 1, 1};
  _changedHi = {0, 0, 0};
}

void VoxelWall::ClearMeshData() {
  _verticesDictionary.Clear();
  _vertices.clear();
  _triangles.clear();
  _cellStart.clear();
  _vertsCount = 0;
}

void VoxelWall::MarchCube(int x, int y, int z) {
  for (int c = 0; c < _cubeCorners; ++c) {
    const LookupTables::Corner& o = LookupTables::CornerTable[static_cast<size_t>(c)];
    // _cube is shared scratch: GetCubeConfiguration and CreateTriangle read the corners of the
    // cell loaded here, so it must be filled first.
    _cube[static_cast<size_t>(c)] = SampleTerrain(x + o.x, y + o.y, z + o.z);
  }
  const int configuration = GetCubeConfiguration();
  if (configuration == 0 || configuration == 255) return;
  for (int edge : LookupTables::TriangleTable[static_cast<size_t>(configuration)])
    CreateTriangle(x, y, z, edge);
}

int VoxelWall::GetCubeConfiguration() const {
  int configuration = 0;
  // Bit c is set when corner c is empty, so corners 0 and 2 alone give 1 + 4 = 5. A density of
  // exactly 0.5 counts as material.
  for (int c = 0; c < _cubeCorners; ++c)
    if (_terrainSurface < _cube[static_cast<size_t>(c)]) configuration |= 1 << c;
  return configuration;
}

// Adds one triangle corner, not a whole triangle: it finds where the surface cuts the given edge
// and appends that vertex's index. Three calls in a row make one triangle.
void VoxelWall::CreateTriangle(int x, int y, int z, int edge) {
  const int a = LookupTables::EdgeIndexes[edge][0], b = LookupTables::EdgeIndexes[edge][1];
  const LookupTables::Corner& ca = LookupTables::CornerTable[static_cast<size_t>(a)];
  const LookupTables::Corner& cb = LookupTables::CornerTable[static_cast<size_t>(b)];
  const engine::Vec3 p1{static_cast<float>(x + ca.x), static_cast<float>(y + ca.y),
                        static_cast<float>(z + ca.z)};
  const engine::Vec3 p2{static_cast<float>(x + cb.x), static_cast<float>(y + cb.y),
                        static_cast<float>(z + cb.z)};
  const float da = _cube[static_cast<size_t>(a)], db = _cube[static_cast<size_t>(b)];
  // Centred on the grid the samples span, which is where RemoveTerrain measures hits from.
  const engine::Vec3 half{static_cast<float>(_samplesX - 1) * 0.5f,
                          static_cast<float>(_samplesY - 1) * 0.5f,
                          static_cast<float>(_samplesZ - 1) * 0.5f};
  _triangles.push_back(VertForIndices(EdgeVertex(p1, p2, da, db, _terrainSurface) - half));
}

engine::Vec3 VoxelWall::EdgeVertex(const engine::Vec3& p1, const engine::Vec3& p2, float da,
                                   float db, float surface) {
  // With da = 0, db = 0.8 and surface 0.5, t is 0.625. Densities on opposite sides of the surface
  // keep t within 0..1; equal ones would divide by zero.
  const float t = db == da ? 0.5f : (surface - da) / (db - da);
  return p1 + (p2 - p1) * t;
}

uint32_t VoxelWall::VertForIndices(const engine::Vec3& vert) {
  if (const int32_t known = _verticesDictionary.Find(vert); known >= 0)
    return static_cast<uint32_t>(known);
  // The new vertex's index is _vertsCount before it is raised, which has to match its place in
  // _vertices; cells that find the same point then share one vertex.
  _vertices.push_back(vert);
  _verticesDictionary.Insert(vert, _vertsCount);
  return static_cast<uint32_t>(_vertsCount++);
}

void VoxelWall::BuildMesh() {
  if (_vertsCount <= kVanishVertexCount) {
    if (engine::MeshRenderer* renderer = _meshRenderer.Get()) renderer->SetEnabled(false);
    if (engine::MeshCollider* collider = _meshCollider.Get()) collider->SetEnabled(false);
    return;
  }
  if (_vertsCount > kMostMeshVertices) {
    // 16-bit indices cannot hold this surface: keep the last mesh and collider together
    // rather than a collider without a picture.
    engine::Log::Error(engine::Log::Join("VoxelWall '", GetSceneObject().Path(), "': ", _vertsCount,
                                         " vertices do not fit 16-bit indices; ",
                                         "the block keeps its previous shape"));
    return;
  }
  // The new surface becomes the collider's; the old one's arrays are the next re-mesh's.
  engine::CellMesh& cells = *_cells;
  // The contents are swapped, not the pointer, because the collider was given this CellMesh. From
  // here on the new surface is in cells; _vertices and _triangles hold the old one until
  // ClearMeshData empties them.
  std::swap(cells.vertices, _vertices);
  std::swap(cells.indices, _triangles);
  std::swap(cells.cellStart, _cellStart);
  cells.lo = {1e30f, 1e30f, 1e30f};
  cells.hi = {-1e30f, -1e30f, -1e30f};
  for (const engine::Vec3& v : cells.vertices) {
    cells.lo = engine::Vec3::Min(cells.lo, v);
    cells.hi = engine::Vec3::Max(cells.hi, v);
  }
  // Into the mesh's own arrays, which keep their room from one re-mesh to the next.
  _mesh->Clear();
  _mesh->AssignVertices(cells.vertices);
  _mesh->AssignTriangles(std::span<const uint32_t>(cells.indices));
  _mesh->RecalculateNormals();
  if (engine::MeshFilter* filter = _meshFilter.Get()) filter->sharedMesh = _mesh;
  if (engine::MeshCollider* collider = _meshCollider.Get()) {
    // A changed grid point moves the surface in the cells around it.
    engine::Vec3 lo = cells.origin, hi = cells.origin;
    for (size_t a = 0; a < 3; ++a) {
      const bool whole = _changedLo[0] > _changedHi[0];
      lo[static_cast<int>(a)] += whole ? 0.0f : static_cast<float>(std::max(_changedLo[a] - 1, 0));
      hi[static_cast<int>(a)] +=
          static_cast<float>(whole ? cells.cells[a] : std::min(_changedHi[a] + 1, cells.cells[a]));
    }
    collider->CellMeshChanged(lo, hi);
  }
}

}  // namespace Brakkon
