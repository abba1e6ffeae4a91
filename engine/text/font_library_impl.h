#pragma once
// Private to engine/text sources: the FreeType and HarfBuzz objects behind FontLibrary.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <array>
#include <string>

#include "engine/text/font_library.h"

namespace engine {

struct FontLibrary::Impl {
  struct Face {
    std::string path;
    int index = 0;             // face index inside a collection file
    FT_Face ftFace = nullptr;  // opened on first use
    hb_font_t* hbFont = nullptr;
    float ftPixelSize = -1;  // size FreeType is currently set to
  };

  FT_Library ft = nullptr;
  std::array<Face, kFontFaceCount> faces;

  ~Impl();
  /// Opens the face on first use; aborts with a message if a checked file cannot be opened.
  Face& Get(FontFace face);
  /// The HarfBuzz font of a face with its scale set so positions come out in 1/64 pixel.
  hb_font_t* HbFont(FontFace face, float pixelSize);
  /// The FreeType face with its character size set to the pixel size.
  FT_Face FtFace(FontFace face, float pixelSize);
};

}  // namespace engine
