#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy.
// Every scene object has exactly one Transform, its first component. World values are
// cached and recomputed lazily after a change anywhere above.

#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/mat4.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

class Transform final : public Component {
  BRAKKON_COMPONENT(Transform)

 public:
  // ---- Local values (relative to the parent) ----
  const Vec3& GetLocalPosition() const { return _localPosition; }
  const Quat& GetLocalRotation() const { return _localRotation; }
  const Vec3& GetLocalScale() const { return _localScale; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& r);
  void SetLocalScale(const Vec3& s);
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& r);
  Vec3 GetLocalEulerAngles() const { return _localRotation.EulerAngles(); }
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(Quat::Euler(degrees)); }

  // ---- World values ----
  Vec3 GetPosition() const;
  Quat GetRotation() const;
  /// World scale, ignoring any skew from rotated non-uniform parents.
  Vec3 GetLossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& r);
  void SetPositionAndRotation(const Vec3& p, const Quat& r);
  Vec3 GetEulerAngles() const { return GetRotation().EulerAngles(); }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(Quat::Euler(degrees)); }
  const Mat4& GetLocalToWorldMatrix() const;
  Mat4 GetWorldToLocalMatrix() const { return GetLocalToWorldMatrix().Inverse(); }

  // ---- Directions (world space) ----
  Vec3 Forward() const { return GetRotation() * Vec3::Forward(); }
  Vec3 Right() const { return GetRotation() * Vec3::Right(); }
  Vec3 Up() const { return GetRotation() * Vec3::Up(); }
  void SetForward(const Vec3& forward) { SetRotation(Quat::LookRotation(forward)); }
  void SetUp(const Vec3& up) { SetRotation(Quat::FromToRotation(Vec3::Up(), up)); }

  /// Turns so that forward points at `target` (world position).
  void LookAt(const Vec3& target, const Vec3& worldUp = Vec3::Up());
  void LookAt(const Transform& target, const Vec3& worldUp = Vec3::Up()) {
    LookAt(target.GetPosition(), worldUp);
  }
  void Translate(const Vec3& delta, bool worldSpace = false);
  /// Rotates by Euler angles, about local axes unless worldSpace.
  void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);

  Vec3 TransformPoint(const Vec3& p) const { return GetLocalToWorldMatrix().MultiplyPoint3x4(p); }
  Vec3 InverseTransformPoint(const Vec3& p) const;
  /// Direction: rotation only.
  Vec3 TransformDirection(const Vec3& d) const { return GetRotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return GetRotation().Inverse() * d; }
  /// Vector: rotation and scale.
  Vec3 TransformVector(const Vec3& v) const { return GetLocalToWorldMatrix().MultiplyVector(v); }
  Vec3 InverseTransformVector(const Vec3& v) const;

  // ---- Hierarchy ----
  Transform* GetParent() const { return _parent; }
  /// Re-parents. With worldPositionStays the world placement is kept (local values change);
  /// without it the local values are kept. nullptr makes it a root of its scene.
  /// Refused (returns false, logged) when `parent` is this transform or below it.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  int GetChildCount() const { return static_cast<int>(_children.size()); }
  Transform* GetChild(int index) const { return _children[static_cast<size_t>(index)]; }
  const std::vector<Transform*>& Children() const { return _children; }
  /// Makes room for `count` children, so that objects joining later allocate nothing.
  void ReserveChildren(size_t count) { _children.reserve(count); }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  Transform* GetRoot();
  bool IsChildOf(const Transform& ancestor) const;
  /// Finds a descendant by a path of child names ("Body/Head").
  Transform* Find(std::string_view path) const;
  void DetachChildren();

  /// Set by any change of this transform or one above it; whoever mirrors transforms
  /// (the physics world) clears it once it has read the new placement.
  bool hasChanged = true;

 private:
  friend class SceneObject;
  friend class Engine;
  void MarkDirty();
  void UpdateWorld() const;
  void RemoveChild(Transform* child);

  Vec3 _localPosition;
  Quat _localRotation;
  Vec3 _localScale = Vec3::One();
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;

  mutable bool _dirty = true;
  mutable Mat4 _localToWorld;
  mutable Quat _worldRotation;
  mutable Vec3 _worldScale = Vec3::One();
};

}  // namespace engine

// Completes the picture for files that start from a component header (see component.h).
#include "engine/core/scene_object.h"  // IWYU pragma: export
