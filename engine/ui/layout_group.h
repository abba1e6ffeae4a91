#pragma once
// Layout groups place the active children of their element (those with a RectTransform):
// in a row, in a column, or in a grid of equal cells, inside the padding, with spacing
// between children, and with the whole block aligned in the element by childAlignment. The
// canvas runs them during layout, before the children are laid out; a placed child's anchors
// and position are overwritten (anchored at the group's upper-left corner).

#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "engine/ui/rect.h"

namespace engine {

class RectTransform;

class LayoutGroup : public Component {
  BRAKKON_COMPONENT(LayoutGroup)

 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  template <class F>
  static void DeclareFields(F& f) {
    f("padding", &LayoutGroup::padding);
    f("childAlignment", &LayoutGroup::childAlignment);
  }

  /// Places the children inside `rect` (the group's own rectangle, canvas units).
  virtual void Arrange(const Rect& rect) = 0;

 protected:
  /// Active children that carry a RectTransform, in sibling order.
  void Children(std::vector<RectTransform*>& out) const;
  /// Puts a child's upper-left corner at `offset` from the group's upper-left (y down) with
  /// the given size.
  static void Place(RectTransform& child, Vec2 offset, Vec2 size, const Rect& rect);
  std::vector<RectTransform*> _children;
};

/// Children in a row (horizontal) or a column (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  BRAKKON_COMPONENT(HorizontalOrVerticalLayoutGroup)

 public:
  float spacing = 0;
  /// Sizes children to fill the group: along the line shared equally, across it in full.
  bool childControlWidth = false;
  bool childControlHeight = false;

  template <class F>
  static void DeclareFields(F& f) {
    LayoutGroup::DeclareFields(f);
    f("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
    f("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth);
    f("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
  }

 protected:
  void ArrangeAlong(const Rect& rect, bool vertical);
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  BRAKKON_COMPONENT(HorizontalLayoutGroup)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    HorizontalOrVerticalLayoutGroup::DeclareFields(f);
  }
  void Arrange(const Rect& rect) override { ArrangeAlong(rect, false); }
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  BRAKKON_COMPONENT(VerticalLayoutGroup)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    HorizontalOrVerticalLayoutGroup::DeclareFields(f);
  }
  void Arrange(const Rect& rect) override { ArrangeAlong(rect, true); }
};

/// Children in equal cells, filled row by row from the upper-left.
class GridLayoutGroup final : public LayoutGroup {
  BRAKKON_COMPONENT(GridLayoutGroup)

 public:
  enum class Constraint : uint8_t { Flexible, FixedColumnCount, FixedRowCount };

  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  /// Flexible fits as many columns as the width allows.
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  template <class F>
  static void DeclareFields(F& f) {
    LayoutGroup::DeclareFields(f);
    f("cellSize", &GridLayoutGroup::cellSize);
    f("spacing", &GridLayoutGroup::spacing);
    f("constraint", &GridLayoutGroup::constraint);
    f("constraintCount", &GridLayoutGroup::constraintCount);
  }

  void Arrange(const Rect& rect) override;
};

template <>
struct EnumNames<GridLayoutGroup::Constraint> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames = {"Flexible", "FixedColumnCount",
                                                             "FixedRowCount"};
  static constexpr std::array<GridLayoutGroup::Constraint, 3> kValues = {
      GridLayoutGroup::Constraint::Flexible, GridLayoutGroup::Constraint::FixedColumnCount,
      GridLayoutGroup::Constraint::FixedRowCount};
};

}  // namespace engine
