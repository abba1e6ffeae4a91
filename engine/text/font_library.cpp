/*
 * Opens every font face up front, once in FreeType for drawing and once in HarfBuzz for shaping,
 * and answers glyph, metric and bitmap requests from those handles. Create first checks that the
 * files exist, then opens them, and hands out a library only when every face has worked, so the
 * other methods use the handles without testing them. The size is state on the shared handles:
 * each sized request sets it before reading, so a handle keeps the size of its latest request.
 */
#include "engine/text/font_library.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/text/font_library_impl.h"

namespace engine {

namespace {

struct FaceFile {
  FontFace face;
  bool collection;  // in the CJK collection under opentypeDir
  const char* file;
  int index;
  const char* package;
};

// Rows are matched to faces by their first field. The four CJK rows share one file and differ in
// the index of the face inside it.
constexpr FaceFile kFaceFiles[kFontFaceCount] = {
    {FontFace::Sans, false, "NotoSans-Regular.ttf", 0, "fonts-noto-core"},
    {FontFace::Arabic, false, "NotoSansArabic-Regular.ttf", 0, "fonts-noto-core"},
    {FontFace::Hebrew, false, "NotoSansHebrew-Regular.ttf", 0, "fonts-noto-core"},
    {FontFace::Thai, false, "NotoSansThai-Regular.ttf", 0, "fonts-noto-core"},
    {FontFace::CjkJapanese, true, "NotoSansCJK-Regular.ttc", 0, "fonts-noto-cjk"},
    {FontFace::CjkKorean, true, "NotoSansCJK-Regular.ttc", 1, "fonts-noto-cjk"},
    {FontFace::CjkSimplified, true, "NotoSansCJK-Regular.ttc", 2, "fonts-noto-cjk"},
    {FontFace::CjkTraditional, true, "NotoSansCJK-Regular.ttc", 3, "fonts-noto-cjk"},
};

int ToIndex(FontFace face) {
  return static_cast<int>(face);
}

// Both libraries are given sizes in 1/64 pixel here: 12.5 pixels becomes 800.
FT_F26Dot6 To26Dot6(float pixels) {
  return static_cast<FT_F26Dot6>(std::lround(pixels * 64.0f));
}

}  // namespace

// Faces are released before the FreeType library, which would otherwise free them itself and leave
// these handles dangling. The null checks let a half-finished Create clean up through here.
FontLibrary::Impl::~Impl() {
  for (Face& f : faces) {
    if (f.hbFont) hb_font_destroy(f.hbFont);
    if (f.ftFace) FT_Done_Face(f.ftFace);
  }
  if (ft) FT_Done_FreeType(ft);
}

FontLibrary::Impl::Face& FontLibrary::Impl::Get(FontFace face) {
  return faces[ToIndex(face)];
}

// The returned font is shared by all sizes of the face, so a later call with another size rescales
// it for earlier holders too. Ask again before shaping at a different size.
hb_font_t* FontLibrary::Impl::HbFont(FontFace face, float pixelSize) {
  hb_font_t* font = Get(face).hbFont;
  const int scale = static_cast<int>(To26Dot6(pixelSize));
  hb_font_set_scale(font, scale, scale);
  return font;
}

FT_Face FontLibrary::Impl::FtFace(FontFace face, float pixelSize) {
  Face& f = Get(face);
  // Setting a size makes FreeType recompute its scaled metrics, so it is skipped when unchanged.
  // The initial -1 matches no real size, which makes the first request set it.
  if (f.ftPixelSize != pixelSize) {
    // At 72 dpi a point equals a pixel, so the pixel size can be passed as points; a width of 0
    // means the same as the height.
    FT_Set_Char_Size(f.ftFace, 0, To26Dot6(pixelSize), 72, 72);
    f.ftPixelSize = pixelSize;
  }
  return f.ftFace;
}

FontLibrary::FontLibrary(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
FontLibrary::~FontLibrary() = default;

std::unique_ptr<FontLibrary> FontLibrary::Create(const FontLibraryOptions& options,
                                                 std::string& error) {
  namespace fs = std::filesystem;
  auto impl = std::make_unique<Impl>();

  // Check every file first, so one message lists everything that is missing.
  std::string missing;
  std::string packages;
  for (const FaceFile& file : kFaceFiles) {
    const fs::path path =
        fs::path(file.collection ? options.opentypeDir : options.truetypeDir) / file.file;
    Impl::Face& face = impl->faces[ToIndex(file.face)];
    face.path = path.string();
    face.index = file.index;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      // The search keeps repeats out of the message: a missing CJK collection is met four times
      // but listed once, and its package is named once.
      if (missing.find(face.path) == std::string::npos) missing += "\n  " + face.path;
      if (packages.find(file.package) == std::string::npos) {
        packages += std::string(packages.empty() ? "" : " ") + file.package;
      }
    }
  }
  if (!missing.empty()) {
    error = "Text: font files are missing:" + missing +
            "\nInstall the Debian package(s) that provide them: apt-get install " + packages;
    return nullptr;
  }

  if (FT_Init_FreeType(&impl->ft) != 0) {
    error = "Text: FreeType could not be initialised";
    return nullptr;
  }
  for (const FaceFile& file : kFaceFiles) {
    Impl::Face& face = impl->faces[ToIndex(file.face)];
    if (FT_New_Face(impl->ft, face.path.c_str(), face.index, &face.ftFace) != 0) {
      // Keeps the destructor from closing a face that never opened.
      face.ftFace = nullptr;
      error = "Text: the font file " + face.path + " (face " + std::to_string(face.index) +
              ") cannot be read; reinstall the Debian package " + file.package;
      return nullptr;
    }
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(face.path.c_str());
    if (!blob) {
      error = "Text: the font file " + face.path +
              " cannot be mapped; reinstall the Debian package " + file.package;
      return nullptr;
    }
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(face.index));
    // HarfBuzz objects are reference counted: the face holds the blob and the font holds the face,
    // so the local references are dropped at once and destroying the font releases the chain.
    hb_blob_destroy(blob);
    face.hbFont = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // HarfBuzz does not report bad font data when creating a face; it yields one with no glyphs,
    // so the count is what reveals it.
    if (hb_face_get_glyph_count(hb_font_get_face(face.hbFont)) == 0) {
      error = "Text: the font file " + face.path + " has no glyphs; reinstall the Debian package " +
              file.package;
      return nullptr;
    }
  }
  return std::unique_ptr<FontLibrary>(new FontLibrary(std::move(impl)));
}

bool FontLibrary::HasCodepoint(FontFace face, char32_t codepoint) {
  return NominalGlyph(face, codepoint) != 0;
}

uint32_t FontLibrary::NominalGlyph(FontFace face, char32_t codepoint) {
  // Glyph 0 is .notdef, so it doubles as the "no glyph" answer that HasCodepoint tests for.
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(_impl->Get(face).hbFont, codepoint, &glyph)) return 0;
  return glyph;
}

FontMetrics FontLibrary::Metrics(FontFace face, float pixelSize) {
  hb_font_t* font = _impl->HbFont(face, pixelSize);
  hb_font_extents_t extents{};
  hb_font_get_h_extents(font, &extents);
  // The scale set by HbFont makes extents come out in 1/64 pixel: 800 becomes 12.5.
  return {static_cast<float>(extents.ascender) / 64.0f,
          static_cast<float>(extents.descender) / 64.0f,
          static_cast<float>(extents.line_gap) / 64.0f};
}

bool FontLibrary::RenderGlyph(FontFace face, uint32_t glyph, float pixelSize, GlyphBitmap& out) {
  FT_Face ftFace = _impl->FtFace(face, pixelSize);
  if (FT_Load_Glyph(ftFace, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return false;
  if (FT_Render_Glyph(ftFace->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = ftFace->glyph->bitmap;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.bearingX = ftFace->glyph->bitmap_left;
  out.bearingY = ftFace->glyph->bitmap_top;
  // A blank glyph such as a space gives an empty bitmap and still counts as success.
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int row = 0; row < out.height; ++row) {
    // FreeType rows are pitch bytes apart, which can exceed the width, so each row is copied
    // separately into the tightly packed output.
    const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    std::memcpy(out.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(out.width), src,
                static_cast<size_t>(out.width));
  }
  return true;
}

std::string FontLibrary::FamilyName(FontFace face) {
  const FT_Face ftFace = _impl->Get(face).ftFace;
  return ftFace->family_name ? ftFace->family_name : "";
}

const std::string& FontLibrary::FilePath(FontFace face) const {
  return _impl->faces[ToIndex(face)].path;
}

}  // namespace engine
