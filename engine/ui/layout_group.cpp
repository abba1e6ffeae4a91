/*
 * Computes positions and sizes for a group's children and writes them into each child's
 * RectTransform. Each arrangement first collects the children into the shared _children list,
 * measures the whole block, uses the leftover space to align it, then calls Place child by child.
 * Offsets are worked out from the upper-left corner with y growing downwards, and Place alone
 * converts them to the upward y of anchored positions.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
// A child's size in the group's rectangle before the group touches it.
Vec2 NaturalSize(const RectTransform& child, const Rect& parent) {
  // Anchors from 0 to 1 in a 300 wide parent with a sizeDelta of -20 give 280. Once Place has
  // joined the anchors the span is 0, so later passes read back the size it set.
  const Vec2 span = child.anchorMax - child.anchorMin;
  return {span.x * parent.width + child.sizeDelta.x, span.y * parent.height + child.sizeDelta.y};
}
}  // namespace

void LayoutGroup::Children(std::vector<RectTransform*>& out) const {
  out.clear();
  for (Transform* child : GetTransform().Children()) {
    SceneObject& o = child->GetSceneObject();
    // Inactive children are left out entirely, so they take neither a slot nor spacing.
    if (!o.IsActiveSelf()) continue;
    if (auto* rt = o.GetComponent<RectTransform>()) out.push_back(rt);
  }
}

void LayoutGroup::Place(RectTransform& child, Vec2 offset, Vec2 size, const Rect&) {
  child.anchorMin = child.anchorMax = {0, 1};
  child.sizeDelta = size;
  // The position is that of the pivot: a 100 by 40 child with a centred pivot at offset (10, 20)
  // gets (60, -40).
  child.anchoredPosition = {offset.x + child.pivot.x * size.x,
                            -(offset.y + (1.0f - child.pivot.y) * size.y)};
}

void HorizontalOrVerticalLayoutGroup::ArrangeAlong(const Rect& rect, bool vertical) {
  Children(_children);
  if (_children.empty()) return;
  const float innerW = rect.width - padding.left - padding.right;
  const float innerH = rect.height - padding.top - padding.bottom;
  const float innerMain = vertical ? innerH : innerW;
  const float innerCross = vertical ? innerW : innerH;
  const bool controlMain = vertical ? childControlHeight : childControlWidth;
  const bool controlCross = vertical ? childControlWidth : childControlHeight;
  const auto n = static_cast<float>(_children.size());
  // Three children in 320 units with spacing 10 get (320 - 20) / 3 = 100 each. The floor of 0
  // prevents negative sizes when the spacing alone exceeds the space.
  const float shared = std::max(0.0f, (innerMain - spacing * (n - 1)) / n);

  float total = 0;
  for (RectTransform* c : _children) {
    const Vec2 s = NaturalSize(*c, rect);
    total += controlMain ? shared : (vertical ? s.y : s.x);
  }
  total += spacing * (n - 1);

  // Slack is negative when the children overflow: upper-left alignment then spills right or down,
  // and centring spills equally on both sides.
  const Vec2 f = AnchorFraction(childAlignment);
  // Offsets are from the upper-left corner, y growing downwards.
  float along = vertical ? padding.top + (innerMain - total) * (1.0f - f.y)
                         : padding.left + (innerMain - total) * f.x;
  for (RectTransform* c : _children) {
    const Vec2 natural = NaturalSize(*c, rect);
    const float main = controlMain ? shared : (vertical ? natural.y : natural.x);
    const float cross = controlCross ? innerCross : (vertical ? natural.x : natural.y);
    Vec2 offset, size;
    if (vertical) {
      size = {cross, main};
      offset = {padding.left + (innerCross - cross) * f.x, along};
    } else {
      size = {main, cross};
      offset = {along, padding.top + (innerCross - cross) * (1.0f - f.y)};
    }
    Place(*c, offset, size, rect);
    along += main + spacing;
  }
}

void GridLayoutGroup::Arrange(const Rect& rect) {
  Children(_children);
  if (_children.empty()) return;
  const int n = static_cast<int>(_children.size());
  const float innerW = rect.width - padding.left - padding.right;
  const float innerH = rect.height - padding.top - padding.bottom;
  int columns = 1;
  switch (constraint) {
    case Constraint::Flexible: {
      const float step = cellSize.x + spacing.x;
      // Each column but the last carries a gap, so one gap is added to the width: (320 + 10) / 110
      // = 3 columns of 100. The small addend keeps rounding from losing a column that fits
      // exactly.
      columns = step > 0 ? static_cast<int>(std::floor((innerW + spacing.x) / step + 1e-4f)) : n;
      break;
    }
    case Constraint::FixedColumnCount:
      columns = constraintCount;
      break;
    case Constraint::FixedRowCount: {
      const int rows = std::max(1, constraintCount);
      // Rounded up, so the count is a maximum: 5 children in 4 rows give 2 columns and only 3
      // rows.
      columns = (n + rows - 1) / rows;
      break;
    }
  }
  // At least 1 because columns is a divisor below; at most n so that empty columns don't shift the
  // aligned block.
  columns = std::clamp(columns, 1, n);
  const int rows = (n + columns - 1) / columns;
  const float blockW = columns * cellSize.x + (columns - 1) * spacing.x;
  const float blockH = rows * cellSize.y + (rows - 1) * spacing.y;
  const Vec2 f = AnchorFraction(childAlignment);
  const float startX = padding.left + (innerW - blockW) * f.x;
  const float startY = padding.top + (innerH - blockH) * (1.0f - f.y);
  for (int i = 0; i < n; ++i) {
    const int col = i % columns, row = i / columns;
    Place(*_children[static_cast<size_t>(i)],
          {startX + col * (cellSize.x + spacing.x), startY + row * (cellSize.y + spacing.y)},
          cellSize, rect);
  }
}

}  // namespace engine
