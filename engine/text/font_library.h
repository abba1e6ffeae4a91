#pragma once
// The system's Noto fonts, opened once and shared by text layout and the glyph atlas.
// FreeType and HarfBuzz stay behind this header: game code sees only FontFace ids.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The faces the library can shape and draw with. Each script of the game's languages maps to
/// one of them; the CJK faces are the four regional variants of Noto Sans CJK.
enum class FontFace : uint8_t {
  Sans,            // Latin, Cyrillic, Greek (Noto Sans)
  Arabic,          // Noto Sans Arabic
  Hebrew,          // Noto Sans Hebrew
  Thai,            // Noto Sans Thai
  CjkJapanese,     // Noto Sans CJK JP
  CjkKorean,       // Noto Sans CJK KR
  CjkSimplified,   // Noto Sans CJK SC
  CjkTraditional,  // Noto Sans CJK TC
};
inline constexpr int kFontFaceCount = 8;

struct FontLibraryOptions {
  /// Folder of the single-face Noto fonts (Debian package fonts-noto-core).
  std::string truetypeDir = "/usr/share/fonts/truetype/noto";
  /// Folder of the Noto CJK collection (Debian package fonts-noto-cjk).
  std::string opentypeDir = "/usr/share/fonts/opentype/noto";
};

/// Vertical metrics of a face at a pixel size, in pixels. The descender is negative.
struct FontMetrics {
  float ascender = 0;
  float descender = 0;
  float lineGap = 0;
};

/// An 8-bit coverage bitmap of one glyph. bearingX is the offset from the pen position to the
/// bitmap's left edge, bearingY the height of its top edge above the baseline (pixels).
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int bearingX = 0;
  int bearingY = 0;
  std::vector<uint8_t> pixels;  // width * height, row 0 at the top
};

class FontLibrary {
 public:
  /// Checks that every font file exists and opens the library. On failure returns nullptr and
  /// sets `error` to a message naming the missing files and the Debian package to install.
  static std::unique_ptr<FontLibrary> Create(const FontLibraryOptions& options, std::string& error);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  /// True when the face has a glyph for the code point (not .notdef).
  bool HasCodepoint(FontFace face, char32_t codepoint);
  /// The glyph the face's character map gives the code point (its isolated, unshaped form);
  /// 0 when it has none.
  uint32_t NominalGlyph(FontFace face, char32_t codepoint);
  FontMetrics Metrics(FontFace face, float pixelSize);
  /// Renders a glyph's coverage at a pixel size. Returns false if FreeType refuses the glyph.
  bool RenderGlyph(FontFace face, uint32_t glyph, float pixelSize, GlyphBitmap& out);
  /// The family name the font file reports, e.g. "Noto Sans CJK JP".
  std::string FamilyName(FontFace face);
  /// The file a face is read from.
  const std::string& FilePath(FontFace face) const;

  struct Impl;
  /// For the text module's own sources (layout, atlas); not part of the game-facing API.
  Impl& Internal() { return *_impl; }

 private:
  explicit FontLibrary(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
