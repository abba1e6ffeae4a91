/*
 * Builds a unit slab centred on the origin and hands it to the object's MeshFilter on Awake. The
 * two large faces are laid out first as grids, then the four narrow sides as single quads, all
 * appended to the same arrays before these move into the mesh. No vertex is shared between faces,
 * so each face keeps its own flat normal and the slab's edges stay hard.
 */
#include "destruction/subdivided_slab_mesh.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/mesh_filter.h"

namespace Brakkon {

engine::MeshPtr SubdividedSlabMesh::Build(int segmentsX, int segmentsY) {
  // At least one cell keeps the divisions by nx and ny valid. The upper limit bounds the mesh at 2
  // * 101 * 101 + 16 = 20418 vertices.
  const int nx = std::clamp(segmentsX, 1, 100), ny = std::clamp(segmentsY, 1, 100);
  std::vector<engine::Vec3> vertices, normals;
  std::vector<uint32_t> indices;

  // A grid over one large face at z = side * 0.5, wound to face along its normal.
  for (const float side : {-1.0f, 1.0f}) {
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        vertices.push_back({static_cast<float>(i) / static_cast<float>(nx) - 0.5f,
                            static_cast<float>(j) / static_cast<float>(ny) - 0.5f, side * 0.5f});
        normals.push_back({0, 0, side});
      }
    const auto at = [&](int i, int j) { return first + static_cast<uint32_t>(j * (nx + 1) + i); };
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
        // The order a, b, c turns towards +z, so the -z face swaps the last two corners to face
        // outwards as well.
        if (side > 0)
          indices.insert(indices.end(), {a, b, c, a, c, d});
        else
          indices.insert(indices.end(), {a, c, b, a, d, c});
      }
  }
  // The four narrow sides, one quad each.
  const engine::Vec3 sideNormals[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const engine::Vec3& n : sideNormals) {
    // Two axes across the side, chosen so that u x v points along n.
    const engine::Vec3 u = n.x != 0 ? engine::Vec3(0, n.x, 0) : engine::Vec3(0, 0, n.y);
    const engine::Vec3 v = engine::Vec3::Cross(n, u);
    const engine::Vec3 centre = n * 0.5f;
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (const engine::Vec3& corner :
         {centre - u * 0.5f - v * 0.5f, centre + u * 0.5f - v * 0.5f, centre + u * 0.5f + v * 0.5f,
          centre - u * 0.5f + v * 0.5f}) {
      vertices.push_back(corner);
      normals.push_back(n);
    }
    indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }

  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "Subdivided Slab";
  // Taken before the move below, which leaves no dependable size to read; there must be one colour
  // per vertex.
  const size_t count = vertices.size();
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::move(normals));
  mesh->SetColors(std::vector<engine::Color>(count, engine::Color::Black()));
  mesh->SetTriangles(std::move(indices));
  return mesh;
}

void SubdividedSlabMesh::Awake() {
  if (auto* filter = GetComponent<engine::MeshFilter>())
    filter->sharedMesh = Build(segmentsX, segmentsY);
}

}  // namespace Brakkon
