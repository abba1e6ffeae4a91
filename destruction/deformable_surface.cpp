/*
 * Dents a mesh by moving and colouring the vertices near a hit. Awake copies the source mesh into
 * arrays that every later hit edits, so dents and marks add up. The filter and collider keep their
 * original shape until the first DeformMesh hands them the edited arrays.
 */
#include "destruction/deformable_surface.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh_filter.h"

namespace Brakkon {

void DeformableSurface::Awake() {
  _meshCollider = GetComponent<engine::MeshCollider>();
  _meshFilter = GetComponent<engine::MeshFilter>();
  // The source's index format is carried over, since 16-bit indices cannot address a mesh of more
  // than 65536 vertices.
  engine::IndexFormat format = engine::IndexFormat::UInt16;
  if (const engine::MeshFilter* filter = _meshFilter.Get(); filter && filter->sharedMesh) {
    const engine::Mesh& source = *filter->sharedMesh;
    _verts = source.Vertices();
    _colours = source.Colors();
    _triangles = source.Triangles();
    _uvs = source.UVs();
    format = source.GetIndexFormat();
  }
  _vertCount = static_cast<int>(_verts.size());
  // A mesh without colours has no marks yet and nothing held rigid.
  if (_colours.size() != _verts.size()) _colours.assign(_verts.size(), engine::Color(0, 0, 0, 1));
  if (_uvs.size() != _verts.size()) _uvs.clear();
  _mesh = std::make_shared<engine::Mesh>(format);
  _mesh->name = GetSceneObject().GetName() + " dents";
}

void DeformableSurface::DeformMesh(const engine::Vec3& position, float range, float intensity,
                                   bool /*noEffect*/) {
  if (!_mesh) return;
  const engine::Transform& transform = GetTransform();
  const float halfRange = range / 2;
  for (int i = 0; i < _vertCount; ++i) {
    const size_t v = static_cast<size_t>(i);
    engine::Color& colour = _colours[v];
    if (colour.g > 0) continue;
    const float d = (position - transform.TransformPoint(_verts[v])).Length();
    // Distances are never negative, so a range of zero or less passes no vertex and the divisions
    // below never see a zero.
    if (!(d < range)) continue;
    if (d < halfRange) {
      const int k = engine::Random::Global().Range(1, 3);
      // With range 2, intensity 0.3, k 2 and d 0.25 the push is -(0.75 * 0.6) = -0.45. The clamp
      // limits one hit, not the sum of several.
      _verts[v].z +=
          std::clamp(-(1 - d / halfRange) * (static_cast<float>(k) * intensity), -1.0f, 0.0f);
    }
    colour.r = std::clamp(colour.r + 1 - d / range, 0.0f, 1.0f);
  }

  _mesh->Clear();
  _mesh->SetVertices(_verts);
  _mesh->SetTriangles(_triangles);
  _mesh->SetUVs(_uvs);
  _mesh->SetColors(_colours);
  _mesh->RecalculateNormals();
  if (engine::MeshFilter* filter = _meshFilter.Get()) filter->sharedMesh = _mesh;
  if (engine::MeshCollider* collider = _meshCollider.Get()) collider->SetMesh(_verts, _triangles);
}

}  // namespace Brakkon
