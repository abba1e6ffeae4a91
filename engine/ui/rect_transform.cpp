/*
 * Lays a rectangle out against its parent's rectangle and keeps the result in step with the
 * object's Transform. ApplyLayout turns anchors, size delta and anchored position into an
 * own-space rectangle and a local position, while SetRootRect takes a ready rectangle for the top
 * of the tree. These two and SetAnchoredPosition record the position they leave in _writtenLocal
 * and _writtenAnchored, which lets the next layout tell a moved Transform from an edited field.
 * The screen queries go through the Transform as it stands, so they see a move before the next
 * layout does.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {
Vec2 Mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}
}  // namespace

// Under rotation the result is the upright box around all four turned corners, so it can be larger
// than the element itself.
Rect RectTransform::GetWorldRect() const {
  const Transform& t = GetTransform();
  const Vec3 corners[4] = {
      t.TransformPoint({_rect.XMin(), _rect.YMin(), 0}),
      t.TransformPoint({_rect.XMax(), _rect.YMin(), 0}),
      t.TransformPoint({_rect.XMin(), _rect.YMax(), 0}),
      t.TransformPoint({_rect.XMax(), _rect.YMax(), 0}),
  };
  Vec2 lo{corners[0].x, corners[0].y}, hi = lo;
  for (const Vec3& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return Rect::MinMax(lo, hi);
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  if (!_hasLayout) return false;
  // An element with no area on screen (a closed window at zero size or scale) catches no
  // finger: with the edges included, it would otherwise take every touch at its centre.
  if (!(_rect.width > 0) || !(_rect.height > 0)) return false;
  const Vec3 scale = GetTransform().GetLossyScale();
  if (scale.x == 0 || scale.y == 0) return false;
  // Testing in the element's own space hits a rotated element on its true shape, not on the larger
  // box GetWorldRect gives.
  const Vec3 local = GetTransform().InverseTransformPoint({screen.x, screen.y, 0});
  // A little slack for the round trip through the world matrix.
  constexpr float kSlack = 1e-3f;
  return local.x >= _rect.XMin() - kSlack && local.x <= _rect.XMax() + kSlack &&
         local.y >= _rect.YMin() - kSlack && local.y <= _rect.YMax() + kSlack;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
  anchoredPosition = position;
  if (!_hasLayout) return;
  Transform& t = GetTransform();
  const Vec3 local = t.GetLocalPosition();
  const Vec2 p = _anchorReference + position;
  t.SetLocalPosition({p.x, p.y, local.z});
  // Both records change together. If only _writtenAnchored did, the next ApplyLayout would see a
  // shifted Transform and add the same move a second time.
  _writtenLocal = p;
  _writtenAnchored = position;
}

void RectTransform::SetAnchorsAndSize(Vec2 anchor, Vec2 size) {
  anchorMin = anchorMax = anchor;
  sizeDelta = size;
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

Canvas* RectTransform::GetCanvas() const {
  return GetSceneObject().GetComponentInParent<Canvas>();
}

void RectTransform::Awake() {
  const Transform* parent = GetTransform().GetParent();
  if (!parent) return;
  const auto* parentRect = parent->GetSceneObject().GetComponent<RectTransform>();
  if (parentRect && parentRect->HasLayout()) ApplyLayout(parentRect->GetRect());
}

void RectTransform::SetRootRect(const Rect& rect) {
  _rect = rect;
  anchorMin = anchorMax = {0.5f, 0.5f};
  // The pivot is the fraction at which the own-space origin falls: x = -200 with width 800 gives
  // 0.25. An empty side has no such fraction and takes the middle.
  pivot = {rect.width != 0 ? -rect.x / rect.width : 0.5f,
           rect.height != 0 ? -rect.y / rect.height : 0.5f};
  sizeDelta = rect.Size();
  anchoredPosition = {0, 0};
  const Vec3 local = GetTransform().GetLocalPosition();
  _writtenLocal = {local.x, local.y};
  _writtenAnchored = anchoredPosition;
  _anchorReference = _writtenLocal;
  _hasLayout = true;
}

void RectTransform::ApplyLayout(const Rect& parentRect) {
  const Vec2 aMin = parentRect.PointAt(anchorMin);
  const Vec2 aMax = parentRect.PointAt(anchorMax);
  const Vec2 size = aMax - aMin + sizeDelta;
  Transform& t = GetTransform();
  const Vec3 local = t.GetLocalPosition();
  // An edited anchoredPosition wins over a moved Transform. With the field untouched, a local x of
  // 15 where 10 was written adds 5 to it.
  if (_hasLayout && anchoredPosition == _writtenAnchored &&
      (local.x != _writtenLocal.x || local.y != _writtenLocal.y)) {
    // Game code moved the Transform since the last layout: keep the move.
    anchoredPosition += Vec2{local.x - _writtenLocal.x, local.y - _writtenLocal.y};
  }
  // The reference point lies between the anchors at the pivot's fraction. For a parent from -400
  // to 400, anchors 0.25 and 0.75 and pivot 0.5, the anchors fall at -200 and 200 and the
  // reference at 0; a sizeDelta of -20 then gives width 380 and _rect.x = -190.
  _anchorReference = aMin + Mul(aMax - aMin, pivot);
  const Vec2 p = _anchorReference + anchoredPosition;
  _rect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
  if (local.x != p.x || local.y != p.y) t.SetLocalPosition({p.x, p.y, local.z});
  _writtenLocal = p;
  _writtenAnchored = anchoredPosition;
  _hasLayout = true;
}

}  // namespace engine
