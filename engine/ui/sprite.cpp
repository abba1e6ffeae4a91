/*
 * Makes white pictures whose alpha carries the shape, drawn from signed distance functions or font
 * glyphs, and hands them out by name. Find returns a cached sprite if it has one; otherwise it
 * renders a glyph or rasterises a built-in shape and caches the result. The cache and the font
 * library pointer share one mutex. The library is not owned here, so it must be released through
 * ReleaseFontLibrary before it is destroyed. LoadSprite is the way in from content files and turns
 * a failed lookup into a message.
 */
#include "engine/ui/sprite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "engine/text/font_library.h"

namespace engine {

namespace {

// Atomic, so sprites built on different threads still get different ids. Counting starts at 1.
std::atomic<uint64_t> gNextSpriteId{1};
FontLibrary* gFonts = nullptr;

// Signed distances in a [-1, 1] square (y up), negative inside.
using Shape = std::function<float(float, float)>;

float Box(float x, float y, float halfW, float halfH) {
  const float dx = std::fabs(x) - halfW, dy = std::fabs(y) - halfH;
  const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
  // The root is the distance outside, to a side or a corner, and the last term is the negative
  // depth inside; at most one of them is non-zero. For a 1 by 1 half size, the point (0.5, 0) has
  // dx = -0.5 and dy = -1, giving -0.5.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f);
}

float RoundBox(float x, float y, float halfW, float halfH, float r) {
  // Shrinking the box by r and then growing the distance by r keeps the straight sides in place
  // and rounds the corners. The radius must not exceed either half size.
  return Box(x, y, halfW - r, halfH - r) - r;
}

float Segment(float x, float y, float ax, float ay, float bx, float by, float radius) {
  const float px = x - ax, py = y - ay, ux = bx - ax, uy = by - ay;
  // h is the nearest point's place along the line, held to the two ends, which gives the stroke
  // round caps. The ends must differ, or this divides zero by zero.
  const float h = std::clamp((px * ux + py * uy) / (ux * ux + uy * uy), 0.0f, 1.0f);
  const float dx = px - ux * h, dy = py - uy * h;
  return std::sqrt(dx * dx + dy * dy) - radius;
}

// Convex polygon, counter-clockwise: the largest distance outside any edge.
float Convex(float x, float y, std::initializer_list<Vec2> points) {
  const Vec2* p = points.begin();
  const size_t n = points.size();
  float d = -1e9f;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % n];
    // A bottom edge running right, e = (1, 0), gets the normal (0, -1), pointing down and out.
    // Listing the points clockwise would turn every normal inwards.
    const Vec2 e = b - a;
    const float len = e.Length();
    // Outward normal of a counter-clockwise edge.
    const Vec2 nrm{e.y / len, -e.x / len};
    d = std::max(d, (x - a.x) * nrm.x + (y - a.y) * nrm.y);
  }
  // Exact inside and beside an edge; past a corner it is less than the true distance.
  return d;
}

// Turning the sample point clockwise turns the picture counter-clockwise. With one turn (-0.5, 0)
// is looked up at (0, 0.5), inside the head of ArrowUp, so one turn points left, two down and
// three right.
float Rotate90(const Shape& s, int quarterTurns, float x, float y) {
  for (int i = 0; i < quarterTurns; ++i) {
    const float t = x;
    x = y;
    y = -t;
  }
  return s(x, y);
}

const Shape& ArrowUp() {
  static const Shape s = [](float x, float y) {
    const float head = Convex(x, y, {{-0.85f, 0.0f}, {0.85f, 0.0f}, {0.0f, 0.9f}});
    // The shaft runs from y = -0.9 to 0.06 and so overlaps the head, whose base is at 0, leaving
    // no seam. The smaller of two distances is the union of their shapes.
    const float shaft = Box(x, y + 0.42f, 0.28f, 0.48f);
    return std::min(head, shaft);
  };
  return s;
}

const Shape& TriangleUp() {
  static const Shape s = [](float x, float y) {
    return Convex(x, y, {{-0.9f, -0.75f}, {0.9f, -0.75f}, {0.0f, 0.85f}});
  };
  return s;
}

struct BuiltIn {
  std::string_view name;
  Shape shape;
  float border = 0;  // pixels of the 64-pixel picture kept unstretched when sliced
};

const std::vector<BuiltIn>& BuiltIns() {
  // Built on first use and kept, so the names, which view string literals, stay valid. Taking the
  // absolute distance to a circle and subtracting half a thickness gives an outline: Ring covers
  // the radii 0.65 to 0.95.
  static const std::vector<BuiltIn> shapes = {
      {"Square", [](float x, float y) { return Box(x, y, 1.0f, 1.0f); }},
      {"RoundedRect", [](float x, float y) { return RoundBox(x, y, 0.98f, 0.98f, 0.35f); }, 14},
      {"Circle", [](float x, float y) { return std::sqrt(x * x + y * y) - 0.96f; }},
      {"Ring", [](float x, float y) { return std::fabs(std::sqrt(x * x + y * y) - 0.8f) - 0.15f; }},
      {"Triangle", [](float x, float y) { return TriangleUp()(x, y); }},
      {"TriangleDown", [](float x, float y) { return Rotate90(TriangleUp(), 2, x, y); }},
      {"ArrowUp", [](float x, float y) { return ArrowUp()(x, y); }},
      {"ArrowRight", [](float x, float y) { return Rotate90(ArrowUp(), 3, x, y); }},
      {"ArrowDown", [](float x, float y) { return Rotate90(ArrowUp(), 2, x, y); }},
      {"ArrowLeft", [](float x, float y) { return Rotate90(ArrowUp(), 1, x, y); }},
      {"Plus",
       [](float x, float y) { return std::min(Box(x, y, 0.85f, 0.2f), Box(x, y, 0.2f, 0.85f)); }},
      {"Minus", [](float x, float y) { return Box(x, y, 0.85f, 0.2f); }},
      {"Cross",
       [](float x, float y) {
         return std::min(Segment(x, y, -0.7f, -0.7f, 0.7f, 0.7f, 0.18f),
                         Segment(x, y, -0.7f, 0.7f, 0.7f, -0.7f, 0.18f));
       }},
      {"Check",
       [](float x, float y) {
         // Both strokes share the point (-0.25, -0.5), where their round caps form the joint.
         return std::min(Segment(x, y, -0.75f, 0.05f, -0.25f, -0.5f, 0.16f),
                         Segment(x, y, -0.25f, -0.5f, 0.8f, 0.65f, 0.16f));
       }},
      {"Play",
       [](float x, float y) {
         return Convex(x, y, {{-0.6f, -0.85f}, {0.85f, 0.0f}, {-0.6f, 0.85f}});
       }},
      {"Pause",
       [](float x, float y) {
         return std::min(Box(x + 0.42f, y, 0.22f, 0.8f), Box(x - 0.42f, y, 0.22f, 0.8f));
       }},
      {"Crosshair",
       [](float x, float y) {
         // The ring covers radii 0.53 to 0.67, and each line runs from 0.46 to 0.98, crossing it
         // and leaving a gap around the dot.
         const float ring = std::fabs(std::sqrt(x * x + y * y) - 0.6f) - 0.07f;
         const float lines =
             std::min(std::min(Box(x, y - 0.72f, 0.06f, 0.26f), Box(x, y + 0.72f, 0.06f, 0.26f)),
                      std::min(Box(x - 0.72f, y, 0.26f, 0.06f), Box(x + 0.72f, y, 0.26f, 0.06f)));
         const float dot = std::sqrt(x * x + y * y) - 0.08f;
         return std::min(std::min(ring, lines), dot);
       }},
  };
  return shapes;
}

// Samples the shape once at each pixel's centre. At size 64 the first column is at (0.5 - 32) /
// 32, about -0.984.
SpritePtr Rasterise(std::string_view name, const Shape& shape, int size, float border) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size * size) * 4);
  const float half = size * 0.5f;
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      // Row 0 is the top of the picture; the shape's y grows upwards.
      const float x = (col + 0.5f - half) / half;
      const float y = (half - row - 0.5f) / half;
      // The shape's square is 2 units wide and covers size pixels, so one unit is half of size.
      const float dPixels = shape(x, y) * half;
      // A ramp one pixel wide smooths the edge: a centre right on the outline gets 0.5 (alpha
      // 128), half a pixel inside is full and half a pixel outside is clear.
      const float coverage = std::clamp(0.5f - dPixels, 0.0f, 1.0f);
      uint8_t* p = &rgba[static_cast<size_t>(row * size + col) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(coverage * 255.0f));
    }
  }
  auto sprite = std::make_shared<Sprite>(std::string(name), size, size, std::move(rgba));
  sprite->SetBorder({border, border, border, border});
  return sprite;
}

// One UTF-8 character, or 0 when the text is not exactly one well-formed character.
char32_t DecodeSingle(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  // The lead byte's top bits give the length; a continuation byte in first place gives 0.
  // Requiring the text to have just that length turns away a second character.
  size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || s.size() != len) return 0;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1f) : len == 3 ? (b0 & 0x0f) : (b0 & 0x07);
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b >> 6) != 2) return 0;
    // Each further byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 41 = 233, which is U+00E9.
    cp = (cp << 6) | (b & 0x3f);
  }
  return cp;
}

std::mutex gCacheMutex;
std::map<std::string, SpritePtr, std::less<>>& Cache() {
  // The std::less<> comparison lets Find search with a string_view without building a string.
  static std::map<std::string, SpritePtr, std::less<>> cache;
  return cache;
}

}  // namespace

Sprite::Sprite(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : _name(std::move(name)),
      _width(width),
      _height(height),
      _rgba(std::move(rgba)),
      _id(gNextSpriteId++) {}

namespace Sprites {

const std::vector<std::string_view>& BuiltInNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const BuiltIn& b : BuiltIns())
      out.push_back(b.name);
    return out;
  }();
  return names;
}

void SetFontLibrary(FontLibrary* fonts) {
  std::lock_guard lock(gCacheMutex);
  gFonts = fonts;
  // Glyph sprites of another library would still be valid pictures; keep them.
}

void ReleaseFontLibrary(FontLibrary* fonts) {
  std::lock_guard lock(gCacheMutex);
  // Releasing an older library after a newer one was set leaves the newer one in place.
  if (gFonts == fonts) gFonts = nullptr;
}

SpritePtr FromGlyph(FontLibrary& fonts, char32_t codepoint, int pixelSize) {
  static constexpr FontFace kOrder[] = {FontFace::Sans,          FontFace::Arabic,
                                        FontFace::Hebrew,        FontFace::Thai,
                                        FontFace::CjkJapanese,   FontFace::CjkKorean,
                                        FontFace::CjkSimplified, FontFace::CjkTraditional};
  // The first face that has the character and yields a non-empty bitmap wins; a face that fails to
  // render passes the turn on. The result is null when none succeeds. Nothing is cached here, that
  // is left to Find.
  for (FontFace face : kOrder) {
    if (!fonts.HasCodepoint(face, codepoint)) continue;
    GlyphBitmap bitmap;
    if (!fonts.RenderGlyph(face, fonts.NominalGlyph(face, codepoint), static_cast<float>(pixelSize),
                           bitmap) ||
        bitmap.width <= 0 || bitmap.height <= 0)
      continue;
    // Centred in a square with a one-pixel clear border, so edges filter cleanly.
    const int size = std::max(bitmap.width, bitmap.height) + 2;
    std::vector<uint8_t> rgba(static_cast<size_t>(size * size) * 4, 0);
    // A bitmap 20 wide and 31 high gets a square of 33 and lands at offset (6, 1).
    const int ox = (size - bitmap.width) / 2, oy = (size - bitmap.height) / 2;
    for (int row = 0; row < bitmap.height; ++row)
      for (int col = 0; col < bitmap.width; ++col) {
        uint8_t* p = &rgba[static_cast<size_t>((row + oy) * size + col + ox) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = bitmap.pixels[static_cast<size_t>(row * bitmap.width + col)];
      }
    std::string name = "glyph:";
    // Re-encode the character for the sprite's name.
    char buf[4];
    // The name comes out as the same text Find takes as its key, also when this function is called
    // directly.
    int n = 0;
    if (codepoint < 0x80) {
      buf[n++] = static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
      buf[n++] = static_cast<char>(0xC0 | (codepoint >> 6));
      buf[n++] = static_cast<char>(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
      buf[n++] = static_cast<char>(0xE0 | (codepoint >> 12));
      buf[n++] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
      buf[n++] = static_cast<char>(0x80 | (codepoint & 0x3F));
    } else {
      buf[n++] = static_cast<char>(0xF0 | (codepoint >> 18));
      buf[n++] = static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
      buf[n++] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
      buf[n++] = static_cast<char>(0x80 | (codepoint & 0x3F));
    }
    name.append(buf, static_cast<size_t>(n));
    return std::make_shared<Sprite>(std::move(name), size, size, std::move(rgba));
  }
  return nullptr;
}

SpritePtr Find(std::string_view name) {
  // Held while the picture is made, so two threads asking for one name do not both build it. The
  // mutex is not recursive: nothing called from here may enter Find or the font library setters.
  std::lock_guard lock(gCacheMutex);
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  SpritePtr made;
  constexpr std::string_view kGlyph = "glyph:";
  if (name.substr(0, kGlyph.size()) == kGlyph) {
    const char32_t cp = DecodeSingle(name.substr(kGlyph.size()));
    // Failures are not cached, so a glyph asked for before the fonts were set can still be found
    // later.
    if (cp == 0 || !gFonts) return nullptr;
    made = FromGlyph(*gFonts, cp);
  } else {
    // Names must match exactly, including case. The size of 64 goes with the borders, which are
    // given in pixels of a 64-pixel picture.
    for (const BuiltIn& b : BuiltIns())
      if (b.name == name) made = Rasterise(b.name, b.shape, 64, b.border);
  }
  if (made) cache.emplace(std::string(name), made);
  return made;
}

}  // namespace Sprites

namespace ui_fields {

// A null node clears the sprite, whereas each error path reports and leaves the previous one
// untouched.
void LoadSprite(SpritePtr& sprite, const ContentNode& node, LoadContext& ctx) {
  if (node.IsNull()) {
    sprite = nullptr;
    return;
  }
  const std::optional<std::string> name = node.AsString();
  if (!name) {
    ctx.Error("expected a sprite name, found " + node.KindName());
    return;
  }
  if (SpritePtr found = Sprites::Find(*name)) {
    sprite = std::move(found);
    return;
  }
  // rfind with position 0 tests only the start of the name, so this is a prefix check.
  if (name->rfind("glyph:", 0) == 0) {
    ctx.Error("cannot make sprite \"" + *name +
              "\": give exactly one character after glyph: and make sure the interface's fonts "
              "are loaded");
    return;
  }
  std::string known;
  for (std::string_view n : Sprites::BuiltInNames()) {
    if (!known.empty()) known += ", ";
    known += n;
  }
  ctx.Error("unknown sprite \"" + *name + "\" (built-in sprites: " + known +
            "; or glyph:<character>)");
}

}  // namespace ui_fields

}  // namespace engine
