#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine {

uint64_t Mesh::NextVersion() {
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

bool Mesh::SetTriangles(std::vector<uint32_t> indices) {
  if (indices.size() % 3 != 0) {
    std::fprintf(stderr, "Mesh '%s': %zu triangle indices is not a multiple of 3\n", name.c_str(),
                 indices.size());
    return false;
  }
  uint32_t maxIndex = 0;
  for (uint32_t i : indices)
    maxIndex = std::max(maxIndex, i);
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
  _indices = std::move(indices);
  _maxIndex = maxIndex;
  Touch();
  return true;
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
  std::vector<Vec3> normals(_vertices.size(), Vec3::Zero());
  const size_t n = _vertices.size();
  for (size_t t = 0; t + 2 < _indices.size(); t += 3) {
    const uint32_t a = _indices[t], b = _indices[t + 1], c = _indices[t + 2];
    if (a >= n || b >= n || c >= n) continue;
    // Front faces are wound clockwise as seen from the front (y up, z forward), which makes
    // cross(b - a, c - a) point out of the front.
    const Vec3 faceNormal = Vec3::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
    normals[a] += faceNormal;
    normals[b] += faceNormal;
    normals[c] += faceNormal;
  }
  for (Vec3& v : normals) {
    v = v.Normalized();
    if (v.SqrLength() == 0.0f) v = Vec3::Up();
  }
  _normals = std::move(normals);
  Touch();
}

void Mesh::RecalculateBounds() {
  if (_vertices.empty()) {
    _bounds = Bounds{};
    return;
  }
  Vec3 lo = _vertices[0], hi = _vertices[0];
  for (const Vec3& v : _vertices) {
    lo = Vec3::Min(lo, v);
    hi = Vec3::Max(hi, v);
  }
  _bounds = Bounds::FromMinMax(lo, hi);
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
  return _maxIndex < n;
}

}  // namespace engine
