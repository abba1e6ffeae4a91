#pragma once
// A CPU-side cache of rendered glyphs packed into one 8-bit (R8) bitmap. Glyphs are rendered
// and packed the first time they are asked for; the renderer uploads the dirty region (or the
// whole bitmap after it has grown) and then clears the dirty flag. No GL here.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/text/font_library.h"

namespace engine {

/// Where a glyph sits in the atlas, in atlas pixels, and how to place it: the bitmap's left edge
/// is bearingX right of the pen, its top edge bearingY above the baseline. Glyphs with no
/// pixels (spaces) have width and height 0.
struct AtlasGlyph {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int16_t bearingX = 0;
  int16_t bearingY = 0;
};

/// A rectangle of atlas pixels; empty when width or height is 0.
struct AtlasRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};

class GlyphAtlas {
 public:
  /// An atlas `width` pixels wide that starts `height` pixels high and doubles its height when
  /// full, up to `maxHeight`.
  GlyphAtlas(FontLibrary& fonts, int width = 1024, int height = 512, int maxHeight = 4096);

  /// The glyph at a pixel size (quantised to 1/64 px), rendered and packed on first use.
  /// nullptr when it no longer fits even at the largest size (Clear() and lay out again).
  const AtlasGlyph* Find(FontFace face, uint32_t glyph, float pixelSize);

  int Width() const { return _width; }
  int Height() const { return _height; }
  /// Width * Height bytes, row 0 at the top.
  const uint8_t* Pixels() const { return _pixels.data(); }
  /// The region changed since the last ClearDirty().
  AtlasRect DirtyRect() const { return _dirty; }
  void ClearDirty() { _dirty = {}; }
  /// Raised whenever the bitmap is resized or cleared, so a renderer knows to re-upload all of
  /// it and to recompute texture coordinates (they depend on Height()).
  uint32_t Generation() const { return _generation; }
  size_t GlyphCount() const { return _glyphs.size(); }
  /// Drops every glyph and blanks the bitmap.
  void Clear();

 private:
  bool Pack(int width, int height, int& x, int& y);
  void Grow();
  void MarkDirty(int x, int y, int width, int height);

  FontLibrary& _fonts;
  int _width;
  int _height;
  int _maxHeight;
  std::vector<uint8_t> _pixels;
  std::unordered_map<uint64_t, AtlasGlyph> _glyphs;
  // Shelf packing: glyphs fill rows left to right; a new shelf opens below when a row is full.
  int _shelfY = 0;
  int _shelfHeight = 0;
  int _cursorX = 0;
  AtlasRect _dirty;
  uint32_t _generation = 0;
  GlyphBitmap _scratch;
};

}  // namespace engine
