#pragma once
// The interface's fonts, text shaper and glyph atlas, made once per UiSystem. Making them
// needs the system's Noto fonts; without them texts simply draw nothing.

#include <memory>
#include <string>

namespace engine {

class FontLibrary;
class TextShaper;
class GlyphAtlas;

class UiTextServices {
 public:
  /// Opens the fonts; nullptr with a message in `error` when they are missing.
  static std::unique_ptr<UiTextServices> Create(std::string& error);
  ~UiTextServices();
  UiTextServices(const UiTextServices&) = delete;
  UiTextServices& operator=(const UiTextServices&) = delete;

  FontLibrary& Fonts() { return *_fonts; }
  TextShaper& Shaper() { return *_shaper; }
  GlyphAtlas& Atlas() { return *_atlas; }

 private:
  UiTextServices() = default;
  std::unique_ptr<FontLibrary> _fonts;
  std::unique_ptr<TextShaper> _shaper;
  std::unique_ptr<GlyphAtlas> _atlas;
};

}  // namespace engine
