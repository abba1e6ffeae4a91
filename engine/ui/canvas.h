#pragma once
// The root of an interface: a screen-space overlay drawn over the 3D picture. Its rectangle
// covers the screen; with ScaleWithScreenSize its units follow a reference resolution, so a
// layout made for 1920 x 1080 keeps its proportions on any screen (matchWidthOrHeight 0
// follows the width, 1 the height, values between blend the two).
//
// The canvas object's Transform is placed at the screen centre and scaled by the scale factor,
// so every element's Transform world position is in screen pixels.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect.h"

namespace engine {

class Engine;
class Graphic;
class SceneObject;
class UiTextServices;
struct UiDrawList;

class Canvas final : public Component {
  BRAKKON_COMPONENT(Canvas)

 public:
  enum class ScaleMode : uint8_t { ConstantPixelSize, ScaleWithScreenSize };

  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  /// Screen pixels per canvas unit in ConstantPixelSize mode.
  float scaleFactor = 1.0f;
  /// The screen size the layout was designed for (ScaleWithScreenSize).
  Vec2 referenceResolution{800, 600};
  /// 0: scale with the width, 1: with the height.
  float matchWidthOrHeight = 0.0f;
  /// Canvases with a higher order are drawn over (and take pointers before) lower ones.
  int sortingOrder = 0;

  template <class F>
  static void DeclareFields(F& f) {
    f("scaleMode", &Canvas::scaleMode);
    f("scaleFactor", &Canvas::scaleFactor);
    f("referenceResolution", &Canvas::referenceResolution);
    f("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    f("sortingOrder", &Canvas::sortingOrder);
  }

  /// Screen pixels per canvas unit for a screen of this size.
  float ComputeScale(int screenWidth, int screenHeight) const;
  /// The scale of the last layout.
  float GetScale() const { return _scale; }
  /// The canvas rectangle in canvas units (centred on the canvas object), as last laid out.
  const Rect& GetRect() const { return _rect; }
  /// False for a canvas nested in another one (it is part of the outer canvas).
  bool IsRootCanvas() const;

  /// Lays out every element and gathers the graphics in drawing order.
  void Rebuild(int screenWidth, int screenHeight);
  /// Adds the graphics' triangles to `list`, in drawing order.
  void Populate(UiDrawList& list, UiTextServices* text);

  struct Entry {
    Ref<Graphic> graphic;
    float alpha = 1.0f;
    bool blocksRaycasts = true;
  };
  /// The graphics of the last Rebuild, back to front.
  const std::vector<Entry>& Graphics() const { return _graphics; }

  /// Root canvases of `engine` that are enabled, bottom to top (sorting order, then the order
  /// they were enabled in).
  static void RootCanvases(const Engine& engine, std::vector<Canvas*>& out);
  /// Lays out every root canvas of `engine` for the current screen size.
  static void RebuildAll(const Engine& engine);
  /// Lays out the canvases of the running engine now (after moving elements, before
  /// reading their rectangles in the same frame).
  static void ForceUpdateCanvases();

  /// Places the canvas object on the screen at once, so elements made under it in the same
  /// frame already read pixel positions in their Awake.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void PlaceOnScreen(int screenWidth, int screenHeight);
  void Visit(SceneObject& object, const Rect& parentRect, const CanvasGroupState& parentGroup,
             int depth);

  std::vector<Entry> _graphics;
  Rect _rect;
  float _scale = 1.0f;
  uint64_t _enableOrder = 0;
};

template <>
struct EnumNames<Canvas::ScaleMode> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 2> kNames = {"ConstantPixelSize",
                                                             "ScaleWithScreenSize"};
  static constexpr std::array<Canvas::ScaleMode, 2> kValues = {
      Canvas::ScaleMode::ConstantPixelSize, Canvas::ScaleMode::ScaleWithScreenSize};
};

}  // namespace engine
