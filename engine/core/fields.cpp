/*
 * Reads content nodes into C++ fields, copies and prints those fields, and keeps the table of
 * component types by name. LoadObject looks up each member of a node and hands it to the field's
 * kind, whose codec calls back into the number, float and enum helpers here. Errors go to the
 * LoadContext with the current field path and loading carries on, so one pass can report several
 * mistakes.
 */
#include "engine/core/fields.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "engine/core/scene_object.h"
#include "engine/core/type_info.h"

namespace engine {

// Remembers the length before appending, so PopField can cut the path back. An index gets no dot:
// "path", "[2]", "x" gives "path[2].x" with marks 0, 4 and 7.
void LoadContext::PushField(std::string_view name) {
  _fieldMarks.push_back(_fieldPath.size());
  if (!_fieldPath.empty() && !name.empty() && name.front() != '[') _fieldPath += '.';
  _fieldPath += name;
}

void FieldLimitError(LoadContext& ctx, std::string_view field, double value, double limit,
                     std::string_view what) {
  // Counts read best as whole numbers: "1000000 particles", not "1e+06 particles".
  auto text = [](double v) {
    // The 1e15 bound keeps the cast in range and sends infinity to DescribeFloat; NaN goes there
    // too, as it never equals itself.
    return v == std::floor(v) && std::fabs(v) < 1e15 ? std::to_string(static_cast<long long>(v))
                                                     : detail::DescribeFloat(v);
  };
  ctx.PushField(field);
  ctx.Error(text(value) + " " + std::string(what) + " is more than the " + text(limit) +
            " the game allows");
  ctx.PopField();
}

void LoadContext::PopField() {
  if (_fieldMarks.empty()) return;
  _fieldPath.resize(_fieldMarks.back());
  _fieldMarks.pop_back();
}

const FieldInfo* FieldList::Find(std::string_view name) const {
  for (const FieldInfo& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

void FieldList::LoadObject(void* object, const ContentNode& node, LoadContext& ctx,
                           std::string_view typeName) const {
  // Walks the content, not the field list, so fields the node leaves out keep their present
  // values. The key is pushed before the check so that an unknown one is named in its own error.
  node.ForEachMember([&](const std::string& key, const ContentNode& value) {
    const FieldInfo* f = Find(key);
    ctx.PushField(key);
    if (!f) {
      ctx.Error(typeName.empty() ? "unknown field" : "unknown field of " + std::string(typeName));
    } else {
      f->kind->Load(f->address(object), value, ctx);
    }
    ctx.PopField();
  });
}

// Both objects must be of the type this list was built for. The const_cast is there because
// address takes a mutable pointer; the source is only read.
void FieldList::CopyObject(void* dst, const void* src, const CopyContext& ctx) const {
  for (const FieldInfo& f : fields)
    f.kind->Copy(f.address(dst), f.address(const_cast<void*>(src)), ctx);
}

std::string FieldList::DescribeObject(const void* object) const {
  std::string out = "{";
  bool first = true;
  for (const FieldInfo& f : fields) {
    if (!first) out += ", ";
    first = false;
    out += f.name + ": " + f.kind->Describe(f.address(const_cast<void*>(object)));
  }
  return out + "}";
}

namespace detail {

// %g keeps six significant digits, so 1234567 prints as 1.23457e+06.
std::string DescribeFloat(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool LoadNumber(const ContentNode& node, LoadContext& ctx, double& out) {
  auto v = node.AsNumber();
  if (!v) {
    ctx.Error("expected a number, found " + node.KindName());
    return false;
  }
  out = *v;
  return true;
}

bool LoadInteger(const ContentNode& node, LoadContext& ctx, int64_t lo, int64_t hi, int64_t& out) {
  auto v = node.AsInteger();
  if (!v) {
    ctx.Error("expected a whole number, found " +
              (node.IsNumber() ? node.Dump() : node.KindName()));
    return false;
  }
  // Both bounds are inclusive, and out is left alone on failure.
  if (*v < lo || *v > hi) {
    ctx.Error("number " + std::to_string(*v) + " is out of range");
    return false;
  }
  out = *v;
  return true;
}

bool LoadFloats(const ContentNode& node, LoadContext& ctx, float* out, size_t count) {
  if (!node.IsArray() || node.Size() != count) {
    ctx.Error("expected an array of " + std::to_string(count) + " numbers, found " +
              (node.IsArray() ? "an array of " + std::to_string(node.Size()) : node.KindName()));
    return false;
  }
  // Elements are stored as they are read, so a bad one leaves the earlier ones already written.
  // The codecs pass a temporary array and assign the field only on success.
  for (size_t i = 0; i < count; ++i) {
    auto v = node.At(i).AsNumber();
    if (!v) {
      ctx.Error("expected a number at [" + std::to_string(i) + "]");
      return false;
    }
    out[i] = static_cast<float>(*v);
  }
  return true;
}

int64_t LoadEnumByName(const ContentNode& node, LoadContext& ctx, const std::string_view* names,
                       const int64_t* values, size_t count, bool& ok) {
  // The node must already be known to be a string, which the enum codec checks. Names match
  // exactly, including case.
  const std::string s = *node.AsString();
  for (size_t i = 0; i < count; ++i) {
    if (names[i] == s) {
      ok = true;
      return values[i];
    }
  }
  std::string allowed;
  for (size_t i = 0; i < count; ++i)
    allowed += (i ? ", " : "") + std::string(names[i]);
  ctx.Error("unknown value \"" + s + "\" (allowed: " + allowed + ")");
  // The 0 returned here may also be a real value, so callers must look at ok.
  ok = false;
  return 0;
}

std::string DescribeObjectRef(const Object* o) {
  if (!o) return "none";
  if (auto* so = dynamic_cast<const SceneObject*>(o)) return "object " + so->Path();
  if (auto* c = dynamic_cast<const Component*>(o))
    return c->GetType().name + " on " + c->GetSceneObject().Path();
  return "object";
}

}  // namespace detail

// ---- Component types by name ----

namespace {
// Built on first use, so types can be added during static initialisation in whatever order files
// run. The transparent comparator lets Find search by string_view without building a string.
std::map<std::string, const TypeInfo*, std::less<>>& TypeTable() {
  static std::map<std::string, const TypeInfo*, std::less<>> table;
  return table;
}
}  // namespace

void ComponentTypes::Add(const TypeInfo& type) {
  // Stores the address, so the TypeInfo must outlive the table; adding the same name again
  // replaces the earlier entry.
  TypeTable()[type.name] = &type;
}

const TypeInfo* ComponentTypes::Find(std::string_view name) {
  auto& t = TypeTable();
  auto it = t.find(name);
  return it == t.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentTypes::Names() {
  std::vector<std::string> names;
  // The map's order makes the result sorted by name, not by registration.
  for (const auto& [name, type] : TypeTable())
    names.push_back(name);
  return names;
}

}  // namespace engine
