#pragma once
// Field declarations: each component type (and each plain record type) lists its
// fields once, in a static template function
//
//   template <class F> static void DeclareFields(F& f) {
//     Base::DeclareFields(f);            // a derived type lists its base's fields first
//     f("mass", &RigidBody::mass);
//     f("target", &Follower::target);    // Ref<SceneObject> or Ref<SomeComponent>
//   }
//
// The same list serves loading from content files, copying templates (references into
// the copied tree are re-pointed to the copy) and describing a component for debugging.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/content_node.h"
#include "engine/core/object.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

class SceneObject;
class Component;

/// Collects errors while content is read; knows where in the file it is.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// Records an error at the current file, object path and field.
  virtual void Error(std::string_view message) = 0;
  /// Asks for a reference to be resolved once the whole tree exists. `assign` receives the
  /// object the node names and returns false when it lacks what the field needs (the
  /// loader then reports `need`).
  virtual void DeferReference(const ContentNode& node, std::string need,
                              std::function<bool(SceneObject*)> assign) = 0;
  /// Field path bookkeeping for messages ("data.Radius", "points[2]").
  void PushField(std::string_view name);
  void PopField();
  const std::string& FieldPath() const { return _fieldPath; }

 private:
  std::string _fieldPath;
  std::vector<size_t> _fieldMarks;
};

/// Reports, after a component's fields are read, that `field` (as content names it: "Type.name")
/// holds `value`, more than the `limit` the game can draw or simulate.
void FieldLimitError(LoadContext& ctx, std::string_view field, double value, double limit,
                     std::string_view what);

/// Maps objects of a source tree to their copies while a tree is copied.
class CopyContext {
 public:
  virtual ~CopyContext() = default;
  /// The copy of `source` if it lies in the copied tree, else `source` itself.
  virtual Object* Map(Object* source) const = 0;
};

/// Type-erased operations on one field type.
class FieldKind {
 public:
  virtual ~FieldKind() = default;
  virtual void Load(void* field, const ContentNode& node, LoadContext& ctx) const = 0;
  virtual void Copy(void* dst, const void* src, const CopyContext& ctx) const = 0;
  virtual std::string Describe(const void* field) const = 0;
};

struct FieldInfo {
  std::string name;
  const FieldKind* kind = nullptr;
  /// Address of the field inside an object of the declaring type.
  std::function<void*(void*)> address;
};

/// Every field of a type, in declaration order.
struct FieldList {
  std::vector<FieldInfo> fields;
  const FieldInfo* Find(std::string_view name) const;
  void LoadObject(void* object, const ContentNode& node, LoadContext& ctx,
                  std::string_view typeName) const;
  void CopyObject(void* dst, const void* src, const CopyContext& ctx) const;
  std::string DescribeObject(const void* object) const;
};

// ---- Codecs: how one C++ type is read, copied and shown ----

/// Names of an enumeration's values for content files; specialise to allow names.
/// Enumerations without names are read from their integer value.
template <class E>
struct EnumNames {
  static constexpr bool kHasNames = false;
};

template <class T>
struct FieldCodec;

namespace detail {
std::string DescribeFloat(double v);
bool LoadNumber(const ContentNode& node, LoadContext& ctx, double& out);
bool LoadInteger(const ContentNode& node, LoadContext& ctx, int64_t lo, int64_t hi, int64_t& out);
bool LoadFloats(const ContentNode& node, LoadContext& ctx, float* out, size_t count);
int64_t LoadEnumByName(const ContentNode& node, LoadContext& ctx, const std::string_view* names,
                       const int64_t* values, size_t count, bool& ok);
std::string DescribeObjectRef(const Object* o);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void Load(bool& f, const ContentNode& n, LoadContext& ctx) {
    if (auto b = n.AsBool())
      f = *b;
    else
      ctx.Error("expected true or false, found " + n.KindName());
  }
  static void Copy(bool& d, const bool& s, const CopyContext&) { d = s; }
  static std::string Describe(const bool& f) { return f ? "true" : "false"; }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct FieldCodec<I> {
  static void Load(I& f, const ContentNode& n, LoadContext& ctx) {
    int64_t v;
    constexpr int64_t lo = static_cast<int64_t>(std::numeric_limits<I>::min());
    constexpr int64_t hi = std::numeric_limits<I>::max() > static_cast<uint64_t>(INT64_MAX)
                               ? INT64_MAX
                               : static_cast<int64_t>(std::numeric_limits<I>::max());
    if (detail::LoadInteger(n, ctx, lo, hi, v)) f = static_cast<I>(v);
  }
  static void Copy(I& d, const I& s, const CopyContext&) { d = s; }
  static std::string Describe(const I& f) { return std::to_string(f); }
};

template <class F>
requires std::is_floating_point_v<F>
struct FieldCodec<F> {
  static void Load(F& f, const ContentNode& n, LoadContext& ctx) {
    double v;
    if (detail::LoadNumber(n, ctx, v)) f = static_cast<F>(v);
  }
  static void Copy(F& d, const F& s, const CopyContext&) { d = s; }
  static std::string Describe(const F& f) { return detail::DescribeFloat(f); }
};

template <>
struct FieldCodec<std::string> {
  static void Load(std::string& f, const ContentNode& n, LoadContext& ctx) {
    if (auto s = n.AsString())
      f = *s;
    else
      ctx.Error("expected a string, found " + n.KindName());
  }
  static void Copy(std::string& d, const std::string& s, const CopyContext&) { d = s; }
  static std::string Describe(const std::string& f) { return "\"" + f + "\""; }
};

template <class V>
requires(std::is_same_v<V, Vec2> || std::is_same_v<V, Vec3> || std::is_same_v<V, Vec4> ||
         std::is_same_v<V, Color>) struct FieldCodec<V> {
  static constexpr size_t kCount = sizeof(V) / sizeof(float);
  static void Load(V& f, const ContentNode& n, LoadContext& ctx) {
    float values[kCount];
    if (!detail::LoadFloats(n, ctx, values, kCount)) return;
    float* dst = reinterpret_cast<float*>(&f);
    for (size_t i = 0; i < kCount; ++i)
      dst[i] = values[i];
  }
  static void Copy(V& d, const V& s, const CopyContext&) { d = s; }
  static std::string Describe(const V& f) {
    const float* p = reinterpret_cast<const float*>(&f);
    std::string out = "[";
    for (size_t i = 0; i < kCount; ++i) {
      if (i) out += ", ";
      out += detail::DescribeFloat(p[i]);
    }
    return out + "]";
  }
};

/// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> {
  static void Load(Quat& f, const ContentNode& n, LoadContext& ctx) {
    float e[3];
    if (detail::LoadFloats(n, ctx, e, 3)) f = Quat::Euler(e[0], e[1], e[2]);
  }
  static void Copy(Quat& d, const Quat& s, const CopyContext&) { d = s; }
  static std::string Describe(const Quat& f) { return FieldCodec<Vec3>::Describe(f.EulerAngles()); }
};

template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> {
  using U = std::underlying_type_t<E>;
  static void Load(E& f, const ContentNode& n, LoadContext& ctx) {
    if constexpr (EnumNames<E>::kHasNames) {
      if (n.IsString()) {
        int64_t values[EnumNames<E>::kNames.size()];
        for (size_t i = 0; i < EnumNames<E>::kNames.size(); ++i)
          values[i] = static_cast<int64_t>(EnumNames<E>::kValues[i]);
        bool ok = false;
        const int64_t v = detail::LoadEnumByName(n, ctx, EnumNames<E>::kNames.data(), values,
                                                 EnumNames<E>::kNames.size(), ok);
        if (ok) f = static_cast<E>(v);
        return;
      }
    }
    U v{};
    FieldCodec<U>::Load(v, n, ctx);
    f = static_cast<E>(v);
  }
  static void Copy(E& d, const E& s, const CopyContext&) { d = s; }
  static std::string Describe(const E& f) {
    if constexpr (EnumNames<E>::kHasNames) {
      for (size_t i = 0; i < EnumNames<E>::kNames.size(); ++i)
        if (EnumNames<E>::kValues[i] == f) return std::string(EnumNames<E>::kNames[i]);
    }
    return std::to_string(static_cast<int64_t>(f));
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Load(std::vector<T>& f, const ContentNode& n, LoadContext& ctx) {
    if (!n.IsArray()) {
      ctx.Error("expected an array, found " + n.KindName());
      return;
    }
    f.clear();
    f.resize(n.Size());
    for (size_t i = 0; i < f.size(); ++i) {
      ctx.PushField("[" + std::to_string(i) + "]");
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        FieldCodec<bool>::Load(b, n.At(i), ctx);
        f[i] = b;
      } else {
        FieldCodec<T>::Load(f[i], n.At(i), ctx);
      }
      ctx.PopField();
    }
  }
  static void Copy(std::vector<T>& d, const std::vector<T>& s, const CopyContext& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
      d = s;
    } else {
      d.resize(s.size());
      for (size_t i = 0; i < s.size(); ++i)
        FieldCodec<T>::Copy(d[i], s[i], ctx);
    }
  }
  static std::string Describe(const std::vector<T>& f) {
    std::string out = "[";
    for (size_t i = 0; i < f.size(); ++i) {
      if (i) out += ", ";
      if constexpr (std::is_same_v<T, bool>)
        out += f[i] ? "true" : "false";
      else
        out += FieldCodec<T>::Describe(f[i]);
    }
    return out + "]";
  }
};

/// References: in a content file, a path string from the file's root object
/// ("Walls/Left"; "" or "." is the root itself), or {"template": "Effects/Explosion"}
/// for a template loaded by resource path. A component reference names the object
/// that carries the component.
template <class T>
struct FieldCodec<Ref<T>> {
  static void Load(Ref<T>& f, const ContentNode& n, LoadContext& ctx);  // in scene_object.h
  static void Copy(Ref<T>& d, const Ref<T>& s, const CopyContext& ctx) {
    T* source = s.Get();
    d = source ? static_cast<T*>(ctx.Map(source)) : nullptr;
  }
  static std::string Describe(const Ref<T>& f) { return detail::DescribeObjectRef(f.Get()); }
};

template <class Owner>
class FieldListBuilder;

template <class T>
concept DeclaresFields = requires(FieldListBuilder<T>& b) {
  T::DeclareFields(b);
};

template <class R>
const FieldList& FieldsOf();

template <class T>
struct RecordCodec {
  static void Load(T& f, const ContentNode& n, LoadContext& ctx) {
    if (!n.IsObject()) {
      ctx.Error("expected an object, found " + n.KindName());
      return;
    }
    FieldsOf<T>().LoadObject(&f, n, ctx, "");
  }
  static void Copy(T& d, const T& s, const CopyContext& ctx) {
    FieldsOf<T>().CopyObject(&d, &s, ctx);
  }
  static std::string Describe(const T& f) { return FieldsOf<T>().DescribeObject(&f); }
};

/// Plain records (structs with their own DeclareFields) are read from a JSON object.
template <class T>
requires(DeclaresFields<T> && !std::is_base_of_v<Object, T>) struct FieldCodec<T> : RecordCodec<T> {
};

template <class M>
class FieldKindOf final : public FieldKind {
 public:
  void Load(void* field, const ContentNode& node, LoadContext& ctx) const override {
    FieldCodec<M>::Load(*static_cast<M*>(field), node, ctx);
  }
  void Copy(void* dst, const void* src, const CopyContext& ctx) const override {
    FieldCodec<M>::Copy(*static_cast<M*>(dst), *static_cast<const M*>(src), ctx);
  }
  std::string Describe(const void* field) const override {
    return FieldCodec<M>::Describe(*static_cast<const M*>(field));
  }
  static const FieldKind& Instance() {
    static const FieldKindOf kind;
    return kind;
  }
};

/// The builder handed to DeclareFields: f("name", &Type::member).
template <class Owner>
class FieldListBuilder {
 public:
  explicit FieldListBuilder(FieldList& list) : _list(list) {}

  template <class C, class M>
  FieldListBuilder& operator()(std::string_view name, M C::*member) {
    static_assert(std::is_base_of_v<C, Owner> || std::is_same_v<C, Owner>,
                  "a field must belong to the declaring type or one of its bases");
    FieldInfo info;
    info.name = std::string(name);
    info.kind = &FieldKindOf<M>::Instance();
    info.address = [member](void* object) -> void* {
      return &(static_cast<Owner*>(object)->*member);
    };
    _list.fields.push_back(std::move(info));
    return *this;
  }

 private:
  FieldList& _list;
};

template <class R>
const FieldList& FieldsOf() {
  static const FieldList list = [] {
    FieldList l;
    if constexpr (DeclaresFields<R>) {
      FieldListBuilder<R> builder(l);
      R::DeclareFields(builder);
    }
    return l;
  }();
  return list;
}

}  // namespace engine
