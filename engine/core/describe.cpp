/*
 * Builds readable text for objects and components from their state and declared fields.
 * DescribeTree walks the hierarchy depth first, one line per object and one per component, and
 * values at their defaults are mostly left out to keep it short.
 */
#include "engine/core/describe.h"

#include "engine/core/scene_object.h"

namespace engine {
namespace {

void DescribeInto(const SceneObject& o, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  const Transform& t = o.GetTransform();
  out += indent + o.GetName();
  if (!o.IsActiveSelf()) out += " (inactive)";
  if (o.GetTag() != "Untagged") out += " tag=" + o.GetTag();
  if (o.GetLayer() != 0) out += " layer=" + std::to_string(o.GetLayer());
  out += " position=" + FieldCodec<Vec3>::Describe(t.GetLocalPosition());
  out += " rotation=" + FieldCodec<Quat>::Describe(t.GetLocalRotation());
  if (t.GetLocalScale() != Vec3::One())
    out += " scale=" + FieldCodec<Vec3>::Describe(t.GetLocalScale());
  out += "\n";
  for (const auto& c : o.Components()) {
    // The object's own line already shows its placement.
    if (c.get() == &t) continue;
    out += indent + "  - " + Describe(*c) + "\n";
  }
  for (const Transform* child : t.Children())
    DescribeInto(child->GetSceneObject(), depth + 1, out);
}

}  // namespace

std::string Describe(const Component& component) {
  const TypeInfo& type = component.GetType();
  std::string out = type.name;
  if (!component.IsEnabled()) out += " (disabled)";
  // The field table works on untyped pointers, so selfConst first converts the base pointer to the
  // concrete type's address.
  return out + " " + type.fields->DescribeObject(type.selfConst(&component));
}

std::string DescribeTree(const SceneObject& root) {
  std::string out;
  DescribeInto(root, 0, out);
  return out;
}

}  // namespace engine
