/*
 * Stores a mesh's arrays and keeps the bounds, the highest index and the version in step with
 * them. Edits of the contents end in Touch(), which takes a fresh version and so marks the GPU
 * copy as stale. Set the vertices before the triangles, because indices are checked against the
 * vertex count of that moment. Attribute arrays are accepted at any length, and a mismatch shows
 * only in Drawable().
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <type_traits>

namespace engine {
namespace {

// A copy into `to` that grows its array by doubling, so that a mesh rewritten a little
// larger each time (one more decal) reallocates only now and then.
template <class T, class U>
void AssignGrowing(std::vector<T>& to, std::span<const U> from) {
  // With room for 100 elements, a request for 101 reserves 200, while one for 500 reserves exactly
  // 500. `from` must not view `to`, since reserving can free the storage it points into.
  if (from.size() > to.capacity()) to.reserve(std::max(from.size(), to.capacity() * 2));
  to.assign(from.begin(), from.end());
}

template <class T>
void FillGrowing(std::vector<T>& to, size_t count, const T& value) {
  if (count > to.capacity()) to.reserve(std::max(count, to.capacity() * 2));
  to.assign(count, value);
}

}  // namespace

uint64_t Mesh::NextVersion() {
  // Atomic, so meshes edited on different threads still draw distinct numbers. The first one
  // handed out is 1.
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

void Mesh::SetVertices(std::vector<Vec3> vertices) {
  _vertices = std::move(vertices);
  RecalculateBounds();
  Touch();
}

void Mesh::SetNormals(std::vector<Vec3> normals) {
  _normals = std::move(normals);
  Touch();
}

void Mesh::SetColors(std::vector<Color> colors) {
  _colors = std::move(colors);
  Touch();
}

void Mesh::SetUVs(std::vector<Vec2> uvs) {
  _uvs = std::move(uvs);
  Touch();
}

template <class Index>
bool Mesh::CheckTriangles(std::span<const Index> indices, uint32_t& maxIndex) const {
  if (indices.size() % 3 != 0) {
    std::fprintf(stderr, "Mesh '%s': %zu triangle indices is not a multiple of 3\n", name.c_str(),
                 indices.size());
    return false;
  }
  maxIndex = 0;
  for (Index i : indices) {
    // The sign is tested before the cast below, which would turn -1 into 4294967295 and make the
    // message name the wrong index. For unsigned indices this block is not compiled.
    if constexpr (std::is_signed_v<Index>) {
      if (i < 0) {
        std::fprintf(stderr, "Mesh '%s': triangle index %lld is negative\n", name.c_str(),
                     static_cast<long long>(i));
        return false;
      }
    }
    maxIndex = std::max(maxIndex, static_cast<uint32_t>(i));
  }
  // An empty list passes even on a mesh without vertices, so it can be used to remove all
  // triangles; maxIndex is then 0.
  if (!indices.empty() && maxIndex >= _vertices.size()) {
    std::fprintf(stderr, "Mesh '%s': triangle index %u is past the %zu vertices\n", name.c_str(),
                 maxIndex, _vertices.size());
    return false;
  }
  if (_indexFormat == IndexFormat::UInt16 && maxIndex > 0xFFFF) {
    std::fprintf(stderr,
                 "Mesh '%s': index %u does not fit 16-bit indices; use IndexFormat::UInt32\n",
                 name.c_str(), maxIndex);
    return false;
  }
  return true;
}

bool Mesh::SetTriangles(std::vector<uint32_t> indices) {
  uint32_t maxIndex = 0;
  if (!CheckTriangles(std::span<const uint32_t>(indices), maxIndex)) return false;
  _indices = std::move(indices);
  // Remembered so that Drawable() and SetIndexFormat() need not scan the indices again.
  _maxIndex = maxIndex;
  Touch();
  return true;
}

template <class Index>
bool Mesh::AssignCheckedTriangles(std::span<const Index> indices) {
  // Checks everything before copying, as a refusal must leave the old triangles whole. Signed
  // indices are converted to unsigned in the copy, which is lossless once negatives are ruled out.
  uint32_t maxIndex = 0;
  if (!CheckTriangles(indices, maxIndex)) return false;
  AssignGrowing(_indices, indices);
  _maxIndex = maxIndex;
  Touch();
  return true;
}

bool Mesh::AssignTriangles(std::span<const uint32_t> indices) {
  return AssignCheckedTriangles(indices);
}

bool Mesh::AssignTriangles(std::span<const int32_t> indices) {
  return AssignCheckedTriangles(indices);
}

void Mesh::AssignVertices(std::span<const Vec3> vertices) {
  AssignGrowing(_vertices, vertices);
  RecalculateBounds();
  Touch();
}

void Mesh::AssignNormals(std::span<const Vec3> normals) {
  AssignGrowing(_normals, normals);
  Touch();
}

void Mesh::AssignColors(std::span<const Color> colors) {
  AssignGrowing(_colors, colors);
  Touch();
}

void Mesh::AssignUVs(std::span<const Vec2> uvs) {
  AssignGrowing(_uvs, uvs);
  Touch();
}

bool Mesh::SetIndexFormat(IndexFormat format) {
  if (format == IndexFormat::UInt16 && !_indices.empty() && _maxIndex > 0xFFFF) {
    std::fprintf(stderr, "Mesh '%s': cannot switch to 16-bit indices with index %u\n", name.c_str(),
                 _maxIndex);
    return false;
  }
  _indexFormat = format;
  Touch();
  return true;
}

void Mesh::RecalculateNormals() {
  // Into the normals' own array: re-meshing every frame reuses it.
  std::vector<Vec3>& normals = _normals;
  const size_t n = _vertices.size();
  FillGrowing(normals, n, Vec3::Zero());
  for (size_t t = 0; t + 2 < _indices.size(); t += 3) {
    const uint32_t a = _indices[t], b = _indices[t + 1], c = _indices[t + 2];
    // SetVertices may have shortened the vertex array since the indices were checked, so triangles
    // that now point past its end are skipped.
    if (a >= n || b >= n || c >= n) continue;
    // Front faces are wound clockwise as seen from the front (y up, z forward), which makes
    // cross(b - a, c - a) point out of the front.
    const Vec3 faceNormal = Vec3::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
    // The cross product is left unnormalized: its length is twice the triangle's area, so a face
    // of area 3 adds a vector of length 6 and outweighs one of area 1, which adds 2.
    normals[a] += faceNormal;
    normals[b] += faceNormal;
    normals[c] += faceNormal;
  }
  for (Vec3& v : normals) {
    v = v.Normalized();
    // A vertex that no triangle uses, or whose faces cancel out, has no direction of its own and
    // gets up instead of a zero normal.
    if (v.SqrLength() == 0.0f) v = Vec3::Up();
  }
  Touch();
}

void Mesh::RecalculateBounds() {
  if (_vertices.empty()) {
    _bounds = Bounds{};
    return;
  }
  // Starting from the first vertex keeps the origin out of the box: x values from 5 to 8 give 5 to
  // 8, not 0 to 8.
  Vec3 lo = _vertices[0], hi = _vertices[0];
  for (const Vec3& v : _vertices) {
    lo = Vec3::Min(lo, v);
    hi = Vec3::Max(hi, v);
  }
  _bounds = Bounds::FromMinMax(lo, hi);
}

void Mesh::Reserve(size_t vertices, size_t indices) {
  _vertices.reserve(vertices);
  _normals.reserve(vertices);
  _colors.reserve(vertices);
  _uvs.reserve(vertices);
  _indices.reserve(indices);
}

void Mesh::Clear() {
  _vertices.clear();
  _normals.clear();
  _colors.clear();
  _uvs.clear();
  _indices.clear();
  _maxIndex = 0;
  _bounds = Bounds{};
  Touch();
}

bool Mesh::Drawable() const {
  const size_t n = _vertices.size();
  if (n == 0 || _indices.empty()) return false;
  if (!_normals.empty() && _normals.size() != n) return false;
  if (!_colors.empty() && _colors.size() != n) return false;
  if (!_uvs.empty() && _uvs.size() != n) return false;
  // Catches vertices replaced by fewer after the triangles were set: with _maxIndex 99 and only 50
  // vertices left, the mesh is not drawn.
  return _maxIndex < n;
}

}  // namespace engine
