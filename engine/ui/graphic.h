#pragma once
// The base of everything an interface draws (images, texts). A graphic sits on an object with
// a RectTransform under a Canvas, and is hit by pointers inside its rectangle when it is a
// raycast target. Canvas groups above it fade it and can make it let touches through.

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "engine/ui/ui_draw_list.h"

namespace engine {

class RectTransform;
class UiTextServices;

/// What a graphic needs to add its triangles to the frame's list.
struct GraphicBuildContext {
  UiDrawList& list;
  /// Product of the canvas groups' alpha above the graphic.
  float alpha = 1.0f;
  /// Screen pixels per canvas unit.
  float canvasScale = 1.0f;
  /// Fonts, shaping and the glyph atlas; nullptr when no fonts are available.
  UiTextServices* text = nullptr;
};

class Graphic : public Component {
  BRAKKON_COMPONENT(Graphic)

 public:
  Color color = Color::White();
  /// Pointers hit this graphic (and so the interface) when true.
  bool raycastTarget = true;

  template <class F>
  static void DeclareFields(F& f) {
    f("color", &Graphic::color);
    f("raycastTarget", &Graphic::raycastTarget);
  }

  /// The layout rectangle on the same object (nullptr: the graphic is neither drawn nor hit).
  RectTransform* GetRectTransform() const;
  /// True when the screen point (pixels) hits this graphic.
  virtual bool Raycast(Vec2 screen) const;
  /// Adds this graphic's triangles (screen pixels) to the frame's list.
  virtual void Populate(GraphicBuildContext& context) = 0;

  /// Colour multiplier applied by a selectable's colour tint (white: none).
  void SetTint(const Color& tint) { _tint = tint; }
  const Color& GetTint() const { return _tint; }
  /// color × tint, with the canvas groups' alpha applied.
  Color DrawColor(float groupAlpha) const {
    return {color.r * _tint.r, color.g * _tint.g, color.b * _tint.b,
            color.a * _tint.a * groupAlpha};
  }

 private:
  Color _tint = Color::White();
};

}  // namespace engine
