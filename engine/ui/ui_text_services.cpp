/*
 * Makes the font library first, then the shaper and atlas from it; without fonts nothing is made.
 */
#include "engine/ui/ui_text_services.h"

#include "engine/text/font_library.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"

namespace engine {

std::unique_ptr<UiTextServices> UiTextServices::Create(std::string& error) {
  std::unique_ptr<FontLibrary> fonts = FontLibrary::Create(FontLibraryOptions{}, error);
  if (!fonts) return nullptr;
  std::unique_ptr<UiTextServices> s(new UiTextServices());
  s->_shaper = std::make_unique<TextShaper>(*fonts);
  s->_atlas = std::make_unique<GlyphAtlas>(*fonts);
  // Moves only the pointer: the library object stays put, so the shaper's and atlas's references
  // to it stay valid.
  s->_fonts = std::move(fonts);
  return s;
}

UiTextServices::~UiTextServices() {
  // The shaper and atlas refer to the fonts: drop them first.
  _atlas.reset();
  _shaper.reset();
  _fonts.reset();
}

}  // namespace engine
