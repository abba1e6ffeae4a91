/*
 * Keeps an object's placement as local position, rotation and scale, and works out world values
 * when they are read. Local setters store their values and call MarkDirty, which flags the
 * subtree; world getters call UpdateWorld, which refreshes the ancestors and then its own cache.
 * World setters convert through the parent and end in the local setters. SetParent relinks the
 * tree, keeps child lists and scene roots in step, and can rewrite the local values so the world
 * placement holds.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

// Has to follow a change of local values or parent, or world getters from here down would keep
// returning old cached values.
void Transform::MarkDirty() {
  hasChanged = true;
  if (_dirty) {
    // Invariant: below a dirty transform everything is dirty already; still flag changes.
    for (Transform* c : _children)
      if (!c->hasChanged) c->MarkDirty();
    return;
  }
  _dirty = true;
  for (Transform* c : _children)
    c->MarkDirty();
}

// Recurses up to the first clean ancestor and fills the caches on the way back. Cleaning the
// parent first keeps the rule that nothing below a dirty transform is clean.
void Transform::UpdateWorld() const {
  if (!_dirty) return;
  const Mat4 local = Mat4::TRS(_localPosition, _localRotation, _localScale);
  if (_parent) {
    _parent->UpdateWorld();
    _localToWorld = _parent->_localToWorld * local;
    // Normalizing at each level keeps rounding errors from building up along a deep chain.
    _worldRotation = (_parent->_worldRotation * _localRotation).Normalized();
    _worldScale = Vec3::Scale(_parent->_worldScale, _localScale);
  } else {
    _localToWorld = local;
    _worldRotation = _localRotation;
    _worldScale = _localScale;
  }
  _dirty = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
  _localPosition = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quat& r) {
  _localRotation = r.Normalized();
  MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
  _localScale = s;
  MarkDirty();
}

// Sets both values before one MarkDirty, so the subtree is walked once instead of twice.
void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& r) {
  _localPosition = p;
  _localRotation = r.Normalized();
  MarkDirty();
}

Vec3 Transform::GetPosition() const {
  UpdateWorld();
  // The matrix is indexed column first, so m[3] holds the translation.
  return {_localToWorld.m[3][0], _localToWorld.m[3][1], _localToWorld.m[3][2]};
}

Quat Transform::GetRotation() const {
  UpdateWorld();
  return _worldRotation;
}

Vec3 Transform::GetLossyScale() const {
  UpdateWorld();
  return _worldScale;
}

const Mat4& Transform::GetLocalToWorldMatrix() const {
  UpdateWorld();
  return _localToWorld;
}

void Transform::SetPosition(const Vec3& p) {
  if (_parent)
    SetLocalPosition(_parent->InverseTransformPoint(p));
  else
    SetLocalPosition(p);
}

void Transform::SetRotation(const Quat& r) {
  // UpdateWorld computes world = parent * local, so local = inverse(parent) * world.
  if (_parent)
    SetLocalRotation(_parent->GetRotation().Inverse() * r);
  else
    SetLocalRotation(r);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& r) {
  if (_parent) {
    SetLocalPositionAndRotation(_parent->InverseTransformPoint(p),
                                _parent->GetRotation().Inverse() * r);
  } else {
    SetLocalPositionAndRotation(p, r);
  }
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  // Undo translation, rotation, then scale (avoids inverting the full matrix).
  const Vec3 local = GetRotation().Inverse() * (p - GetPosition());
  const Vec3 s = GetLossyScale();
  // An axis scaled to zero cannot be undone; it yields 0 instead of dividing by zero.
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

Vec3 Transform::InverseTransformVector(const Vec3& v) const {
  const Vec3 local = GetRotation().Inverse() * v;
  const Vec3 s = GetLossyScale();
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 d = target - GetPosition();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
  // is.
  if (d.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::Translate(const Vec3& delta, bool worldSpace) {
  // A local delta is rotated but not scaled: a delta of length 2 moves the object 2 world units
  // whatever its own scale.
  SetPosition(GetPosition() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vec3& eulerDegrees, bool worldSpace) {
  const Quat q = Quat::Euler(eulerDegrees);
  // Multiplying on the left turns about world axes, on the right about the object's own axes.
  if (worldSpace)
    SetRotation(q * GetRotation());
  else
    SetLocalRotation(_localRotation * q);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  const Quat q = Quat::AngleAxis(degrees, axis);
  // Turns the offset from the point and the orientation by the same q: from (1,0,0), 180 degrees
  // about the z axis through the origin leads to (-1,0,0).
  SetPositionAndRotation(point + q * (GetPosition() - point), q * GetRotation());
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return true;
  // A cycle would make the walks up and down the tree endless, so it is refused before anything
  // has changed.
  if (parent && (parent == this || parent->IsChildOf(*this))) {
    Log::Error("SetParent refused: '" + GetSceneObject().GetName() +
               "' cannot become a child of itself or of its own descendant");
    return false;
  }
  // Read while the old parent is still linked; after relinking, these getters would answer for the
  // new parent.
  const Vec3 worldPosition = GetPosition();
  const Quat worldRotation = GetRotation();
  const Vec3 worldScale = GetLossyScale();

  SceneObject& self = GetSceneObject();
  if (_parent)
    _parent->RemoveChild(this);
  else
    self.DetachFromSceneRoots();
  _parent = parent;
  if (parent) {
    parent->_children.push_back(this);
    self.SetSceneRecursive(parent->GetSceneObject().GetScene(),
                           parent->GetSceneObject().IsTemplate());
  } else {
    self.AttachToSceneRoots();
  }

  if (worldPositionStays) {
    if (parent) {
      const Quat invParent = parent->GetRotation().Inverse();
      const Vec3 ps = parent->GetLossyScale();
      _localRotation = (invParent * worldRotation).Normalized();
      // With an unrotated parent at (10,0,0) of scale 2, a child at world (14,0,0) with world
      // scale 1 gets local position (2,0,0) and local scale 0.5.
      _localPosition = parent->InverseTransformPoint(worldPosition);
      _localScale = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                     ps.z != 0 ? worldScale.z / ps.z : 0};
    } else {
      _localPosition = worldPosition;
      _localRotation = worldRotation;
      _localScale = worldScale;
    }
  }
  _dirty = false;  // force the flag walk below to reach every descendant
  MarkDirty();
  // Comes after the links and the placement are final, since active state depends on the new
  // parent.
  self.RefreshActiveInHierarchy();
  return true;
}

// Edits only the list; the child's _parent is left for the caller to set.
void Transform::RemoveChild(Transform* child) {
  auto it = std::find(_children.begin(), _children.end(), child);
  if (it != _children.end()) _children.erase(it);
}

int Transform::GetSiblingIndex() const {
  if (!_parent) return GetSceneObject().RootIndex();
  const auto& siblings = _parent->_children;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!_parent) {
    GetSceneObject().SetRootIndex(index);
    return;
  }
  auto& siblings = _parent->_children;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  if (it == siblings.end()) return;
  siblings.erase(it);
  // Clamped after the erase, so the index is the final position. Moving A in [A,B,C] to 5 leaves
  // [B,C], clamps to 2 and gives [B,C,A].
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(1 << 30);
}

Transform* Transform::GetRoot() {
  Transform* t = this;
  while (t->_parent)
    t = t->_parent;
  return t;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty and "." parts are skipped, so "/Body//Head" finds the same as "Body/Head", and an
    // empty path returns this transform.
    if (name.empty() || name == ".") continue;
    const Transform* next = nullptr;
    // The first child with the name is taken and there is no backtracking: a second "Body" is not
    // searched if the first lacks "Head".
    for (const Transform* c : current->_children) {
      if (c->GetSceneObject().GetName() == name) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

void Transform::DetachChildren() {
  // Each SetParent call removes the child from _children, which ends the loop; taking the last one
  // avoids shifting the others.
  while (!_children.empty())
    _children.back()->SetParent(nullptr, true);
}

}  // namespace engine
