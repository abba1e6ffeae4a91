#pragma once
// A text label: UTF-8 text shaped through the engine's text module (bidi, complex scripts,
// CJK), wrapped to its rectangle's width when asked, and placed in the rectangle by its
// alignment. Drawn from the shared glyph atlas.

#include <memory>
#include <string>

#include "engine/core/fields.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace engine {

struct TextLayout;

class Text final : public Graphic {
  BRAKKON_COMPONENT(Text)

 public:
  Text();
  ~Text() override;

  std::string text;
  /// Height of the type in canvas units.
  float fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  /// Wraps lines at the rectangle's width; false lets them run on.
  bool wrap = true;
  /// Multiple of the natural line height.
  float lineSpacing = 1.0f;
  /// Language hint for shaping ("ja", "zh-Hant", ...); empty guesses from the text.
  std::string language;

  /// The largest type content may ask for (its glyphs are rasterized at this size).
  static constexpr float kLargestFontSize = 512.0f;
  void CheckLoaded(LoadContext& ctx) const {
    if (fontSize > kLargestFontSize)
      FieldLimitError(ctx, "Text.fontSize", fontSize, kLargestFontSize, "units");
  }

  template <class F>
  static void DeclareFields(F& f) {
    Graphic::DeclareFields(f);
    f("text", &Text::text);
    f("fontSize", &Text::fontSize);
    f("alignment", &Text::alignment);
    f("wrap", &Text::wrap);
    f("lineSpacing", &Text::lineSpacing);
    f("language", &Text::language);
  }

  void Populate(GraphicBuildContext& context) override;
  /// Size of the laid-out text in screen pixels as of the last drawing (0 before).
  Vec2 RenderedSize() const;
  /// Glyphs no font had, as of the last drawing.
  int MissingGlyphs() const;

 private:
  struct Cache;
  std::unique_ptr<Cache> _cache;
};

}  // namespace engine
