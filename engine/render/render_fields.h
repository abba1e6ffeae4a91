#pragma once
// How meshes and materials appear in content files and how copies share them.
//   mesh:     "cube" | {"primitive": "sphere"}            (built-in shapes)
//   material: {"shader": "Brakkon/Glass", "color": [r, g, b, a], "transparent": true,
//              "floats": {"_Amount": 0.5}, "colors": {"_Colour": [0, 0.6, 0.1, 1]}}
// Copies of an object share its mesh and material, as scene copies do.

#include <memory>
#include <string>

#include "engine/core/fields.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

namespace render_fields {
void LoadMesh(MeshPtr& mesh, const ContentNode& node, LoadContext& ctx);
void LoadMaterial(MaterialPtr& material, const ContentNode& node, LoadContext& ctx);
std::string DescribeMaterial(const MaterialPtr& material);
}  // namespace render_fields

template <>
struct FieldCodec<MeshPtr> {
  static void Load(MeshPtr& f, const ContentNode& n, LoadContext& ctx) {
    render_fields::LoadMesh(f, n, ctx);
  }
  static void Copy(MeshPtr& d, const MeshPtr& s, const CopyContext&) { d = s; }
  static std::string Describe(const MeshPtr& f) {
    return f ? "mesh \"" + f->name + "\" (" + std::to_string(f->VertexCount()) + " vertices)"
             : "none";
  }
};

template <>
struct FieldCodec<MaterialPtr> {
  static void Load(MaterialPtr& f, const ContentNode& n, LoadContext& ctx) {
    render_fields::LoadMaterial(f, n, ctx);
  }
  static void Copy(MaterialPtr& d, const MaterialPtr& s, const CopyContext&) { d = s; }
  static std::string Describe(const MaterialPtr& f) { return render_fields::DescribeMaterial(f); }
};

}  // namespace engine
