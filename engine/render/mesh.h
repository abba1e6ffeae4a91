#pragma once
// Triangle meshes built at run time: positions, normals, colours, texture coordinates and
// 16-bit or 32-bit triangle indices. Pure data with no graphics calls, so physics can read
// the same mesh for mesh colliders; the GPU copy is refreshed lazily when Version() moves.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/bounds.h"
#include "engine/math/vec.h"

namespace engine {

enum class IndexFormat : uint8_t { UInt16, UInt32 };

class Mesh {
 public:
  explicit Mesh(IndexFormat format = IndexFormat::UInt16)
      : _indexFormat(format), _version(NextVersion()) {}

  std::string name;

  /// Sets the positions (local space) and recomputes the bounds. Triangles that point past
  /// the new vertex count make the mesh undrawable until they are replaced.
  void SetVertices(std::vector<Vec3> vertices);
  const std::vector<Vec3>& Vertices() const { return _vertices; }
  size_t VertexCount() const { return _vertices.size(); }

  /// Per-vertex normals; empty, or one per vertex.
  void SetNormals(std::vector<Vec3> normals);
  const std::vector<Vec3>& Normals() const { return _normals; }
  /// Per-vertex colours; empty (white), or one per vertex.
  void SetColors(std::vector<Color> colors);
  const std::vector<Color>& Colors() const { return _colors; }
  /// First texture coordinates; empty, or one per vertex.
  void SetUVs(std::vector<Vec2> uvs);
  const std::vector<Vec2>& UVs() const { return _uvs; }

  /// The same as the setters above, copied into the mesh's own arrays: once they have
  /// grown to the size, rewriting a mesh of that size allocates nothing.
  void AssignVertices(std::span<const Vec3> vertices);
  void AssignNormals(std::span<const Vec3> normals);
  void AssignColors(std::span<const Color> colors);
  void AssignUVs(std::span<const Vec2> uvs);
  /// SetTriangles' checks; a negative index is refused like one past the vertex count.
  bool AssignTriangles(std::span<const uint32_t> indices);
  bool AssignTriangles(std::span<const int32_t> indices);

  /// Triangle list, three indices per triangle. Refused (returns false, mesh unchanged,
  /// message on stderr) when the count is not a multiple of three, an index is past the
  /// vertex count, or an index does not fit the 16-bit format.
  bool SetTriangles(std::vector<uint32_t> indices);
  const std::vector<uint32_t>& Triangles() const { return _indices; }

  IndexFormat GetIndexFormat() const { return _indexFormat; }
  /// Switching to 16 bits is refused while an index is above 65535.
  bool SetIndexFormat(IndexFormat format);

  /// Smooth normals from the triangles: each vertex gets the area-weighted average of the
  /// faces that use it. Vertices that are not shared keep their faces' sharp normals.
  void RecalculateNormals();
  void RecalculateBounds();
  /// Local-space bounds of the vertices (zero box for an empty mesh).
  const Bounds& GetBounds() const { return _bounds; }

  /// Makes room in every array for `vertices` vertices and `indices` triangle indices.
  void Reserve(size_t vertices, size_t indices);

  /// Removes every vertex, attribute and triangle; keeps the index format (and the arrays'
  /// room).
  void Clear();

  /// True when every attribute array is empty or matches the vertex count and every index is
  /// in range: what the renderer needs to draw it.
  bool Drawable() const;

  /// Changes on every edit and is unique across all meshes, so the GPU copy is rebuilt
  /// whenever it differs from the uploaded one.
  uint64_t Version() const { return _version; }

 private:
  static uint64_t NextVersion();
  /// Whether `indices` may replace the triangles; says why not on stderr. Sets maxIndex.
  template <class Index>
  bool CheckTriangles(std::span<const Index> indices, uint32_t& maxIndex) const;
  template <class Index>
  bool AssignCheckedTriangles(std::span<const Index> indices);
  void Touch() { _version = NextVersion(); }

  std::vector<Vec3> _vertices;
  std::vector<Vec3> _normals;
  std::vector<Color> _colors;
  std::vector<Vec2> _uvs;
  std::vector<uint32_t> _indices;
  uint32_t _maxIndex = 0;
  IndexFormat _indexFormat;
  Bounds _bounds;
  uint64_t _version;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
