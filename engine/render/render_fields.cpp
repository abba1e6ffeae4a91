/*
 * Turns content nodes into shared meshes and materials, and materials back into a readable
 * description, on behalf of the FieldCodec specialisations. Each loader builds its result aside
 * and assigns it last, so a node rejected as a whole leaves the field's earlier value in place,
 * while an explicit null clears it. A bad property inside a material is reported through the
 * LoadContext and skipped, and the rest of the material still loads.
 */
#include "engine/render/render_fields.h"

#include "engine/render/primitives.h"

namespace engine::render_fields {
namespace {

// Writes `out` only once every channel has proved to be a number, so a caller can ignore it after
// false.
bool LoadColor(const ContentNode& n, LoadContext& ctx, Color& out) {
  if (!n.IsArray() || (n.Size() != 3 && n.Size() != 4)) {
    ctx.Error("expected a colour [r, g, b] or [r, g, b, a], found " + n.Dump());
    return false;
  }
  // Alpha starts at 1 for the three-channel form: [1, 0, 0] becomes (1, 0, 0, 1). Channels are not
  // clamped, so values above 1 pass through.
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < n.Size(); ++i) {
    const auto v = n.At(i).AsNumber();
    if (!v) {
      ctx.Error("colour channel " + std::to_string(i) + " is not a number: " + n.Dump());
      return false;
    }
    c[i] = static_cast<float>(*v);
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

}  // namespace

void LoadMesh(MeshPtr& mesh, const ContentNode& node, LoadContext& ctx) {
  if (node.IsNull()) {
    mesh = nullptr;
    return;
  }
  std::string name;
  if (auto s = node.AsString()) {
    name = *s;
  } else if (node.IsObject() && node.Find("primitive").IsString()) {
    name = *node.Find("primitive").AsString();
  } else {
    ctx.Error("expected a mesh name (\"cube\") or {\"primitive\": name}, found " + node.Dump());
    return;
  }
  MeshPtr m = primitives::ByName(name);
  if (!m) {
    ctx.Error("unknown mesh \"" + name + "\" (cube, sphere, quad, plane, cylinder)");
    return;
  }
  mesh = std::move(m);
}

void LoadMaterial(MaterialPtr& material, const ContentNode& node, LoadContext& ctx) {
  if (node.IsNull()) {
    material = nullptr;
    return;
  }
  if (!node.IsObject()) {
    ctx.Error("expected a material object {\"shader\": ..., \"color\": ...}, found " +
              node.KindName());
    return;
  }
  // Without a "shader" key the default shader serves. A key that names no known shader gives up
  // the whole material, because the properties below are checked against the shader.
  const Shader* shader = Shader::Default();
  if (ContentNode s = node.Find("shader"); s.Exists()) {
    const auto name = s.AsString();
    shader = name ? Shader::Find(*name) : nullptr;
    if (!shader) {
      ctx.Error("unknown shader " + s.Dump());
      return;
    }
  }
  auto m = std::make_shared<Material>(shader);
  if (auto n = node.Find("name").AsString()) m->name = *n;
  if (ContentNode c = node.Find("color"); c.Exists()) {
    Color color;
    if (LoadColor(c, ctx, color)) m->SetMainColor(color);
  }
  if (ContentNode t = node.Find("transparent"); t.Exists()) {
    if (auto b = t.AsBool())
      m->SetTransparent(*b);
    else
      ctx.Error("\"transparent\" must be true or false");
  }
  if (ContentNode floats = node.Find("floats"); floats.Exists()) {
    floats.ForEachMember([&](const std::string& key, const ContentNode& value) {
      const auto v = value.AsNumber();
      if (!v)
        ctx.Error("float property \"" + key + "\" is not a number");
      else if (!m->SetFloat(key, static_cast<float>(*v)))
        ctx.Error("shader " + shader->Name() + " has no float property \"" + key + "\"");
    });
  }
  if (ContentNode colors = node.Find("colors"); colors.Exists()) {
    colors.ForEachMember([&](const std::string& key, const ContentNode& value) {
      Color color;
      if (!LoadColor(value, ctx, color)) return;
      if (!m->SetColor(key, color))
        ctx.Error("shader " + shader->Name() + " has no colour property \"" + key + "\"");
    });
  }
  material = std::move(m);
}

std::string DescribeMaterial(const MaterialPtr& material) {
  if (!material) return "none";
  const Color c = material->GetMainColor();
  return "material \"" + material->name + "\" (" + material->GetShader().Name() + ", colour " +
         FieldCodec<Color>::Describe(c) + (material->Transparent() ? ", transparent)" : ")");
}

}  // namespace engine::render_fields
