/*
 * Caches rendered glyphs in one 8-bit image. Find looks a glyph up by face, size and id, and on a
 * miss renders it, packs it into horizontal shelves and copies its pixels in. The image grows
 * downwards when full, up to a maximum height. Changed pixels are gathered in one dirty rectangle,
 * and the generation rises when the image grows or is cleared.
 */
#include "engine/text/glyph_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
constexpr int kPadding = 1;  // empty pixels around each glyph so bilinear sampling stays clean
}

GlyphAtlas::GlyphAtlas(FontLibrary& fonts, int width, int height, int maxHeight)
    : _fonts(fonts),
      _width(std::max(width, 16)),
      _height(std::max(height, 16)),
      _maxHeight(std::max(maxHeight, _height)),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height), 0) {}

const AtlasGlyph* GlyphAtlas::Find(FontFace face, uint32_t glyph, float pixelSize) {
  // Sizes are rounded to 1/64 pixel and clamped to 16 bits, so 12.5 becomes 800. Rendering uses
  // the rounded size too, so sizes sharing a key share a bitmap.
  const auto size = static_cast<uint64_t>(std::clamp(std::lround(pixelSize * 64.0f), 1L, 0xFFFFL));
  // Face from bit 56, size in bits 32 to 47, glyph id in the low 32, so the parts cannot overlap.
  const uint64_t key = (static_cast<uint64_t>(face) << 56) | (size << 32) | glyph;
  if (const auto it = _glyphs.find(key); it != _glyphs.end()) return &it->second;

  AtlasGlyph entry;
  if (_fonts.RenderGlyph(face, glyph, static_cast<float>(size) / 64.0f, _scratch) &&
      _scratch.width > 0 && _scratch.height > 0) {
    int x = 0, y = 0;
    // Nothing is cached when there is no room, so the glyph can be tried again after Clear.
    if (!Pack(_scratch.width + kPadding, _scratch.height + kPadding, x, y)) return nullptr;
    for (int row = 0; row < _scratch.height; ++row) {
      std::memcpy(&_pixels[static_cast<size_t>(y + row) * static_cast<size_t>(_width) +
                           static_cast<size_t>(x)],
                  &_scratch.pixels[static_cast<size_t>(row) * static_cast<size_t>(_scratch.width)],
                  static_cast<size_t>(_scratch.width));
    }
    MarkDirty(x, y, _scratch.width, _scratch.height);
    entry.x = static_cast<uint16_t>(x);
    entry.y = static_cast<uint16_t>(y);
    entry.width = static_cast<uint16_t>(_scratch.width);
    entry.height = static_cast<uint16_t>(_scratch.height);
    entry.bearingX = static_cast<int16_t>(_scratch.bearingX);
    entry.bearingY = static_cast<int16_t>(_scratch.bearingY);
  }
  // Blank or refused glyphs are stored as well, which saves rendering them again.
  return &_glyphs.emplace(key, entry).first->second;
}

bool GlyphAtlas::Pack(int width, int height, int& x, int& y) {
  // Growing adds height only, so a glyph wider than the image could never fit.
  if (width > _width) return false;
  for (;;) {
    if (_cursorX + width > _width) {  // row full: open a new shelf below
      _shelfY += _shelfHeight;
      _shelfHeight = 0;
      _cursorX = 0;
    }
    if (_shelfY + height <= _height) break;
    if (_height >= _maxHeight) return false;
    Grow();
  }
  x = _cursorX;
  y = _shelfY;
  _cursorX += width;
  _shelfHeight = std::max(_shelfHeight, height);
  return true;
}

void GlyphAtlas::Grow() {
  // Rows keep their place, so packed glyphs keep their pixel coordinates.
  _height = std::min(_height * 2, _maxHeight);
  _pixels.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height), 0);
  ++_generation;
  _dirty = {0, 0, _width, _height};
}

void GlyphAtlas::MarkDirty(int x, int y, int width, int height) {
  if (_dirty.Empty()) {
    _dirty = {x, y, width, height};
    return;
  }
  // The union may cover untouched pixels: {0, 0, 4, 4} joined with {10, 2, 5, 6} becomes {0, 0,
  // 15, 8}.
  const int x0 = std::min(_dirty.x, x), y0 = std::min(_dirty.y, y);
  const int x1 = std::max(_dirty.x + _dirty.width, x + width);
  const int y1 = std::max(_dirty.y + _dirty.height, y + height);
  _dirty = {x0, y0, x1 - x0, y1 - y0};
}

// Pointers from Find are invalid afterwards. A grown image keeps its height.
void GlyphAtlas::Clear() {
  _glyphs.clear();
  std::fill(_pixels.begin(), _pixels.end(), uint8_t{0});
  _shelfY = _shelfHeight = _cursorX = 0;
  ++_generation;
  _dirty = {0, 0, _width, _height};
}

}  // namespace engine
