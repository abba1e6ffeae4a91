#pragma once
// Pictures for interface images. Nothing is loaded from disk: the built-in sprites are simple
// vector shapes (circle, ring, arrows, check mark, cross hair, ...) rasterised once with
// smooth edges, and any character of the system fonts can become a sprite ("glyph:✓").
//
// In content files a sprite field is a name: "Circle", "ArrowLeft", "glyph:★", or null.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "engine/math/vec.h"

namespace engine {

class FontLibrary;

class Sprite {
 public:
  Sprite(std::string name, int width, int height, std::vector<uint8_t> rgba);

  const std::string& Name() const { return _name; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  /// Width * Height RGBA pixels, row 0 at the top.
  const std::vector<uint8_t>& Pixels() const { return _rgba; }
  /// Unique for the program's run (for texture caches).
  uint64_t Id() const { return _id; }
  /// Edges (pixels) that a sliced image keeps unstretched: left, bottom, right, top.
  const Vec4& Border() const { return _border; }
  void SetBorder(const Vec4& border) { _border = border; }

 private:
  std::string _name;
  int _width;
  int _height;
  std::vector<uint8_t> _rgba;
  uint64_t _id;
  Vec4 _border{0, 0, 0, 0};
};

using SpritePtr = std::shared_ptr<const Sprite>;

namespace Sprites {

/// A built-in shape or "glyph:<character>" by name, made on first use and shared; nullptr for
/// an unknown name (or a glyph while no font library is set).
SpritePtr Find(std::string_view name);
/// Names of the built-in shapes.
const std::vector<std::string_view>& BuiltInNames();
/// The fonts that "glyph:" sprites are drawn from (nullptr: none). The library must outlive
/// its use here; set nullptr before destroying it.
void SetFontLibrary(FontLibrary* fonts);
/// Forgets `fonts` if they are the ones set (their owner is going away).
void ReleaseFontLibrary(FontLibrary* fonts);
/// A white character on a clear background, `pixelSize` high, from the first face that has
/// it; nullptr when no face has it.
SpritePtr FromGlyph(FontLibrary& fonts, char32_t codepoint, int pixelSize = 64);

}  // namespace Sprites

namespace ui_fields {
void LoadSprite(SpritePtr& sprite, const ContentNode& node, LoadContext& ctx);
}

template <>
struct FieldCodec<SpritePtr> {
  static void Load(SpritePtr& f, const ContentNode& n, LoadContext& ctx) {
    ui_fields::LoadSprite(f, n, ctx);
  }
  static void Copy(SpritePtr& d, const SpritePtr& s, const CopyContext&) { d = s; }
  static std::string Describe(const SpritePtr& f) {
    return f ? "sprite \"" + f->Name() + "\"" : "none";
  }
};

}  // namespace engine
