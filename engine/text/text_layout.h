#pragma once
// Lays out UTF-8 text: bidi runs from FriBidi's embedding levels, a font face per script run
// (with fallback), HarfBuzz shaping of each run's logical text, greedy line wrapping to a
// width and left / centre / right alignment. The result is a list of positioned glyphs that a
// renderer draws from the glyph atlas.
//
// Coordinates are pixels with the origin at the top-left corner of the text box and y growing
// downwards; a glyph's position is its pen position on the baseline.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"
#include "engine/text/font_library.h"

namespace engine {

enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextDirection : uint8_t { Auto, LeftToRight, RightToLeft };

struct TextLayoutOptions {
  float pixelSize = 24;
  /// Wrap lines longer than this many pixels; 0 or less: no wrapping.
  float maxWidth = 0;
  TextAlign align = TextAlign::Left;
  /// Paragraph direction; Auto takes it from the first strong character.
  TextDirection direction = TextDirection::Auto;
  /// Multiple of the natural line height.
  float lineSpacing = 1.0f;
  /// BCP 47 language hint ("ja", "ko", "zh-Hans", "zh-Hant", "ar", ...). It picks the regional
  /// CJK face for Han characters; when empty, kana in the paragraph mean Japanese, Hangul means
  /// Korean, and Han alone means Simplified Chinese.
  std::string language;
};

struct PositionedGlyph {
  FontFace face = FontFace::Sans;
  uint32_t glyph = 0;    // glyph index in the face; 0 is .notdef
  Vec2 position;         // pen position on the baseline, pixels
  float advance = 0;     // horizontal advance, pixels
  uint32_t cluster = 0;  // byte offset in the source text of the character it came from
  bool rightToLeft = false;
};

struct TextLine {
  uint32_t firstGlyph = 0;  // into TextLayout::glyphs; a line's glyphs are in visual order
  uint32_t glyphCount = 0;
  uint32_t byteBegin = 0;  // source bytes the line covers (logical order)
  uint32_t byteEnd = 0;
  float left = 0;            // x of the line's left edge after alignment
  float width = 0;           // advance width without trailing spaces
  float baseline = 0;        // y of the baseline
  float ascender = 0;        // the line box above and below the baseline (the same for every line)
  float descender = 0;       // negative
  bool rightToLeft = false;  // the paragraph's direction
};

struct TextLayout {
  std::vector<PositionedGlyph> glyphs;
  std::vector<TextLine> lines;
  Vec2 size;  // width and height of the laid-out box
  float pixelSize = 0;
  /// How many glyphs are .notdef (characters no font has).
  int missingGlyphs = 0;
};

/// Shapes and lays out text with the library's fonts. Keeps its scratch buffers between calls,
/// so laying out the same text again does not allocate. Main thread only (the fonts' scale is
/// shared state).
class TextShaper {
 public:
  explicit TextShaper(FontLibrary& fonts);
  ~TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  TextLayout Layout(std::string_view utf8, const TextLayoutOptions& options);
  /// Like Layout, reusing `out`'s storage.
  void Layout(std::string_view utf8, const TextLayoutOptions& options, TextLayout& out);

  FontLibrary& Fonts() { return _fonts; }

 private:
  struct Scratch;
  FontLibrary& _fonts;
  std::unique_ptr<Scratch> _scratch;
};

}  // namespace engine
