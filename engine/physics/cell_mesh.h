#pragma once
// A triangle surface made cell by cell on a regular grid, such as a voxel block's marching
// cubes: every triangle lies inside the one cell that made it, and each cell's triangles
// are stored together. A collider over it looks only at the cells a query's box meets, so
// it needs no search tree, and its owner can re-make the surface into the same arrays (a
// mesh collider's SetCellMesh and CellMeshChanged) without the world building anything.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vec.h"

namespace engine {

struct CellMesh {
  /// Cells along x, y and z; cell (x, y, z) is number (x * cells[1] + y) * cells[2] + z.
  std::array<int, 3> cells{0, 0, 0};
  /// Local position of cell (0, 0, 0)'s low corner; cells are one local unit on a side.
  Vec3 origin;
  std::vector<Vec3> vertices;
  /// Three vertex indices per triangle.
  std::vector<uint32_t> indices;
  /// Cell c's triangles are indices [cellStart[c], cellStart[c + 1]): one more entry than
  /// there are cells (or empty while there is no surface).
  std::vector<uint32_t> cellStart;
  /// Box around the vertices (local units), empty (lo > hi) when there are none.
  Vec3 lo{1, 1, 1}, hi{0, 0, 0};

  size_t CellCount() const {
    return static_cast<size_t>(cells[0]) * static_cast<size_t>(cells[1]) *
           static_cast<size_t>(cells[2]);
  }
  size_t CellIndex(int x, int y, int z) const {
    return (static_cast<size_t>(x) * static_cast<size_t>(cells[1]) + static_cast<size_t>(y)) *
               static_cast<size_t>(cells[2]) +
           static_cast<size_t>(z);
  }
};
using SharedCellMesh = std::shared_ptr<const CellMesh>;

}  // namespace engine
