#pragma once
// An axis-aligned rectangle: the lower-left corner and a size. Screen rectangles are in
// pixels with the origin at the bottom-left corner of the window, as engine::Input reports
// pointer positions.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/fields.h"
#include "engine/math/vec.h"

namespace engine {

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_)
      : x(x_), y(y_), width(width_), height(height_) {}
  static constexpr Rect MinMax(Vec2 min, Vec2 max) {
    return {min.x, min.y, max.x - min.x, max.y - min.y};
  }

  constexpr float XMin() const { return x; }
  constexpr float YMin() const { return y; }
  constexpr float XMax() const { return x + width; }
  constexpr float YMax() const { return y + height; }
  constexpr Vec2 Min() const { return {x, y}; }
  constexpr Vec2 Max() const { return {x + width, y + height}; }
  constexpr Vec2 Size() const { return {width, height}; }
  constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  /// The point at normalised coordinates (0,0 lower-left, 1,1 upper-right).
  constexpr Vec2 PointAt(Vec2 normalized) const {
    return {x + width * normalized.x, y + height * normalized.y};
  }
  /// Edges included, so neighbouring rectangles share their border.
  constexpr bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  constexpr bool operator==(const Rect&) const = default;
};

/// Padding inside a layout group, in canvas units.
struct RectOffset {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;

  template <class F>
  static void DeclareFields(F& f) {
    f("left", &RectOffset::left);
    f("right", &RectOffset::right);
    f("top", &RectOffset::top);
    f("bottom", &RectOffset::bottom);
  }
};

/// Where content sits inside a rectangle.
enum class TextAnchor : uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

template <>
struct EnumNames<TextAnchor> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 9> kNames = {
      "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
      "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
  static constexpr std::array<TextAnchor, 9> kValues = {
      TextAnchor::UpperLeft,  TextAnchor::UpperCenter,  TextAnchor::UpperRight,
      TextAnchor::MiddleLeft, TextAnchor::MiddleCenter, TextAnchor::MiddleRight,
      TextAnchor::LowerLeft,  TextAnchor::LowerCenter,  TextAnchor::LowerRight};
};

/// Horizontal (0 left, 0.5 centre, 1 right) and vertical (0 bottom, 1 top) fractions of an
/// anchor.
constexpr Vec2 AnchorFraction(TextAnchor a) {
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f};
}

/// The physics layer interface objects live on (the game treats a selected object on this
/// layer as "the pointer is over the interface").
inline constexpr int kInterfaceLayer = 5;

}  // namespace engine
