#pragma once
// The marching-cubes tables: the corners and edges of a grid cell and, for each of the 256
// cube configurations, the triangles that separate its material corners from its empty ones.

#include <array>
#include <cstdint>
#include <span>

namespace Brakkon {

struct LookupTables {
  struct Corner {
    int x, y, z;
  };

  /// The corner offsets of a cell, in corner order.
  static constexpr std::array<Corner, 8> CornerTable{
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

  /// The two corners of each cell edge; a vertex on an edge is interpolated from its first
  /// corner towards its second.
  static constexpr int EdgeIndexes[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                             {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

  /// Row c (bit k of c set when corner k is empty): its triangles as consecutive triples of
  /// edge numbers, 0 to 15 entries. Each triangle's normal, by the right-hand rule in cell
  /// coordinates, points from the material corners towards the empty ones.
  static const std::array<std::span<const int>, 256> TriangleTable;
};

}  // namespace Brakkon
