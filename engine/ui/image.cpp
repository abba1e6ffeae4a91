/*
 * Turns an image's rectangle into coloured, textured triangles on the frame's draw list. Populate
 * fits the rectangle to the sprite's proportions if asked, carries it through the object's
 * transform, selects the texture, then emits one quad, a nine-part grid or a partial fill. Simple
 * and filled shapes are built in coordinates from 0 to 1 that give both the screen position and
 * the texture coordinate, so a partial fill crops the sprite instead of squeezing it.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Maps normalised coordinates of the drawn rectangle (0,0 lower-left) to screen pixels.
struct QuadMap {
  Vec2 origin, axisU, axisV;  // the lower-left corner and the two edges
  Vec2 At(float u, float v) const { return origin + axisU * u + axisV * v; }
};

UiVertex Vertex(const QuadMap& q, float u, float v, const Color& c) {
  // v is flipped because the rectangle counts up from the bottom while texture rows start at the
  // top.
  return {q.At(u, v), {u, 1.0f - v}, c};
}

void AddSubRect(UiDrawList& list, const QuadMap& q, float u0, float v0, float u1, float v1,
                const Color& c) {
  list.AddQuad(Vertex(q, u0, v0, c), Vertex(q, u1, v0, c), Vertex(q, u1, v1, c),
               Vertex(q, u0, v1, c));
}

// Where a ray from the centre at `radians` leaves the unit square, in normalised coordinates.
Vec2 SquareEdge(float radians) {
  const float dx = std::cos(radians), dy = std::sin(radians);
  // The larger component is at least about 0.707 at any angle, so the divisor is never zero. At 45
  // degrees t is 1.414 and the result is the corner (1, 1).
  const float t = 1.0f / std::max(std::fabs(dx), std::fabs(dy));
  return {0.5f + 0.5f * dx * t, 0.5f + 0.5f * dy * t};
}

}  // namespace

void Image::SetFillAmount(float amount) {
  _fillAmount = std::isnan(amount) ? 0.0f : mathf::Clamp01(amount);
}

void Image::Populate(GraphicBuildContext& context) {
  const RectTransform* rect = GetRectTransform();
  if (!rect) return;
  const Color c = DrawColor(context.alpha);
  if (c.a <= 0.0f) return;
  Rect local = rect->GetRect();
  if (preserveAspect && sprite && sprite->Width() > 0 && sprite->Height() > 0 && local.width > 0 &&
      local.height > 0) {
    const float spriteAspect = static_cast<float>(sprite->Width()) / sprite->Height();
    // A 200 by 100 rectangle with a square sprite has ratio 2 against 1, so the width becomes 100
    // and x moves by 50.
    if (local.width / local.height > spriteAspect) {
      const float w = local.height * spriteAspect;
      local = Rect(local.x + (local.width - w) * 0.5f, local.y, w, local.height);
    } else {
      const float h = local.width / spriteAspect;
      local = Rect(local.x, local.y + (local.height - h) * 0.5f, local.width, h);
    }
  }
  const Transform& t = GetTransform();
  const Vec3 p0 = t.TransformPoint({local.XMin(), local.YMin(), 0});
  const Vec3 pu = t.TransformPoint({local.XMax(), local.YMin(), 0});
  const Vec3 pv = t.TransformPoint({local.XMin(), local.YMax(), 0});
  const QuadMap q{{p0.x, p0.y}, {pu.x - p0.x, pu.y - p0.y}, {pv.x - p0.x, pv.y - p0.y}};

  UiDrawList& list = context.list;
  if (sprite)
    list.UseTexture(UiTexture::Sprite, sprite.get());
  else
    list.UseTexture(UiTexture::White);

  // Sliced images return before the fill is read; without a sprite there is no border, and they
  // become a plain quad.
  if (type == Type::Sliced && sprite) {
    PopulateSliced(list, local, c);
    return;
  }
  // Clamped again because DeclareFields exposes _fillAmount itself, so a value can arrive without
  // passing through SetFillAmount.
  const float fill = mathf::Clamp01(_fillAmount);
  if (type != Type::Filled || fill >= 1.0f) {
    AddSubRect(list, q, 0, 0, 1, 1, c);
    return;
  }
  if (fill <= 0.0f) return;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      if (fillOrigin == 1)
        AddSubRect(list, q, 1.0f - fill, 0, 1, 1, c);
      else
        AddSubRect(list, q, 0, 0, fill, 1, c);
      return;
    case FillMethod::Vertical:
      if (fillOrigin == 1)
        AddSubRect(list, q, 0, 1.0f - fill, 1, 1, c);
      else
        AddSubRect(list, q, 0, 0, 1, fill, c);
      return;
    case FillMethod::Radial360: {
      // Start direction by origin: bottom, right, top, left.
      static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
      const float start = kStart[std::clamp(fillOrigin, 0, 3)] * mathf::kDeg2Rad;
      // Angles grow counter-clockwise with y up, so a clockwise fill has a negative sweep.
      const float sweep = fill * 2.0f * mathf::kPi * (fillClockwise ? -1.0f : 1.0f);
      // Points along the rectangle's border: the start, every corner passed, the end.
      Vec2 points[8];
      int count = 0;
      points[count++] = SquareEdge(start);
      const float quarter = 0.5f * mathf::kPi;
      const float lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
      // The first diagonal (45 degrees plus a multiple of 90) at or above lo. Half a clockwise
      // turn from the bottom has lo -270 and hi -90, giving corners at -225 and -135.
      float corner = std::ceil((lo - quarter * 0.5f) / quarter) * quarter + quarter * 0.5f;
      Vec2 corners[5];
      int cornerCount = 0;
      for (; corner < hi && cornerCount < 5; corner += quarter)
        if (corner > lo) corners[cornerCount++] = SquareEdge(corner);
      // Corners were gathered by rising angle; a clockwise fan needs them falling, here -135 then
      // -225.
      if (sweep < 0) std::reverse(corners, corners + cornerCount);
      // Stopping at 7 keeps a slot for the end point.
      for (int i = 0; i < cornerCount && count < 7; ++i)
        points[count++] = corners[i];
      points[count++] = SquareEdge(start + sweep);
      const UiVertex centre = Vertex(q, 0.5f, 0.5f, c);
      for (int i = 0; i + 1 < count; ++i)
        list.AddTriangle(centre, Vertex(q, points[i].x, points[i].y, c),
                         Vertex(q, points[i + 1].x, points[i + 1].y, c));
      return;
    }
  }
}

void Image::PopulateSliced(UiDrawList& list, const Rect& local, const Color& c) {
  const Vec4& b = sprite->Border();
  const float m = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f;
  float left = b.x * m, bottom = b.y * m, right = b.z * m, top = b.w * m;
  // Borders wider than the rectangle shrink together.
  if (left + right > local.width && left + right > 0) {
    // Borders of 30 and 30 in a width of 40 become 20 each, leaving no middle column.
    const float k = local.width / (left + right);
    left *= k;
    right *= k;
  }
  if (bottom + top > local.height && bottom + top > 0) {
    const float k = local.height / (bottom + top);
    bottom *= k;
    top *= k;
  }
  const float w = static_cast<float>(sprite->Width()), h = static_cast<float>(sprite->Height());
  const float xs[4] = {local.XMin(), local.XMin() + left, local.XMax() - right, local.XMax()};
  const float ys[4] = {local.YMin(), local.YMin() + bottom, local.YMax() - top, local.YMax()};
  // Texture cuts use the unscaled border, so a shrunken or multiplied border still shows the
  // sprite's whole border.
  const float us[4] = {0, b.x / w, 1 - b.z / w, 1};
  const float vs[4] = {1, 1 - b.y / h, b.w / h, 0};  // texture rows start at the top
  const Transform& t = GetTransform();
  auto at = [&](int i, int j) {
    const Vec3 p = t.TransformPoint({xs[i], ys[j], 0});
    return UiVertex{{p.x, p.y}, {us[i], vs[j]}, c};
  };
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Skips cells without area, such as those of a zero border.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      list.AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

}  // namespace engine
