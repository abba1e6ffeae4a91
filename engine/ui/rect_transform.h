#pragma once
// Layout rectangle of an interface element under a Canvas: anchors in the parent rectangle,
// a pivot, a size delta and an anchored position (canvas units). The canvas lays every
// rectangle out before events are handled and before drawing; it then writes the pivot's
// place into the object's Transform, so the Transform's world position is the pivot in
// screen pixels (origin bottom-left). Moving the Transform (SetPosition in pixels) moves the
// rectangle: the change is folded into the anchored position at the next layout.

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "engine/ui/rect.h"

namespace engine {

class Canvas;

class RectTransform final : public Component {
  BRAKKON_COMPONENT(RectTransform)

 public:
  /// Lower-left and upper-right anchors as fractions of the parent rectangle.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  /// The point the rectangle is placed and scaled about, as a fraction of its own size.
  Vec2 pivot{0.5f, 0.5f};
  /// Size minus the distance between the anchors (equal anchors: the size itself).
  Vec2 sizeDelta{100, 100};
  /// The pivot's offset from the anchors' reference point (canvas units).
  Vec2 anchoredPosition{0, 0};

  template <class F>
  static void DeclareFields(F& f) {
    f("anchorMin", &RectTransform::anchorMin);
    f("anchorMax", &RectTransform::anchorMax);
    f("pivot", &RectTransform::pivot);
    f("sizeDelta", &RectTransform::sizeDelta);
    f("anchoredPosition", &RectTransform::anchoredPosition);
  }

  /// The rectangle in its own space (canvas units, relative to the pivot), as of the last
  /// layout.
  const Rect& GetRect() const { return _rect; }
  /// The rectangle in screen pixels (origin bottom-left), from the Transform's placement.
  Rect GetWorldRect() const;
  /// True when the screen point (pixels) lies inside the rectangle.
  bool ContainsScreenPoint(Vec2 screen) const;
  /// Moves the pivot at once (also the Transform), without waiting for the next layout.
  void SetAnchoredPosition(Vec2 position);
  /// Sets anchors to one point and the size to `size` (canvas units).
  void SetAnchorsAndSize(Vec2 anchor, Vec2 size);
  /// Anchors stretched over the whole parent with no margin.
  void Stretch();
  /// The rectangle's size as of the last layout (canvas units).
  Vec2 Size() const { return _rect.Size(); }
  /// True once a canvas has laid this rectangle out.
  bool HasLayout() const { return _hasLayout; }

  /// The canvas this element is under (nearest ancestor carrying one), or nullptr.
  Canvas* GetCanvas() const;

  /// Lays itself out in its parent's last rectangle at once, so that components created with
  /// it read its pixel position in their own Awake.
  void Awake() override;

  /// Lays the rectangle out in `parentRect` (the parent's own-space rectangle). Called by the
  /// canvas; game code calls Canvas::ForceUpdateCanvases().
  void ApplyLayout(const Rect& parentRect);
  /// For a canvas root: takes `rect` as is, leaving the Transform where the canvas put it.
  void SetRootRect(const Rect& rect);

 private:
  Rect _rect;
  Vec2 _anchorReference;
  Vec2 _writtenLocal;
  Vec2 _writtenAnchored;
  bool _hasLayout = false;
};

}  // namespace engine
