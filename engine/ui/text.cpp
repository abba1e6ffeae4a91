/*
 * Turns a label's string into textured quads in the canvas's draw list. The text is shaped into a
 * layout, which is cached with the inputs that made it, then its glyphs are packed into the shared
 * atlas and one quad is added for each visible glyph. The size and missing-glyph queries read that
 * cache, so they describe the last layout made, not later edits to the fields.
 */
#include "engine/ui/text.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_text_services.h"

namespace engine {

struct Text::Cache {
  std::string text;
  TextLayoutOptions options;
  TextLayout layout;
  bool valid = false;
};

Text::Text() : _cache(std::make_unique<Cache>()) {}
Text::~Text() = default;

Vec2 Text::RenderedSize() const {
  return _cache->valid ? _cache->layout.size : Vec2{};
}

int Text::MissingGlyphs() const {
  return _cache->valid ? _cache->layout.missingGlyphs : 0;
}

void Text::Populate(GraphicBuildContext& context) {
  const RectTransform* rect = GetRectTransform();
  if (!rect || !context.text || text.empty()) return;
  const Color c = DrawColor(context.alpha);
  // The negated test also rejects a NaN size, which a plain fontSize <= 0 would let through.
  if (c.a <= 0.0f || !(fontSize > 0)) return;

  const Rect box = rect->GetWorldRect();
  // Type is laid out at its final screen size: fontSize 14 under a scale of 2 gives 28 pixels. The
  // absolute value keeps the size positive on mirrored objects.
  const float scale = std::fabs(GetTransform().GetLossyScale().x);
  const Vec2 fraction = AnchorFraction(alignment);

  TextLayoutOptions options;
  options.pixelSize = fontSize * scale;
  options.maxWidth = wrap ? box.width : 0;
  options.align = fraction.x < 0.25f   ? TextAlign::Left
                  : fraction.x > 0.75f ? TextAlign::Right
                                       : TextAlign::Center;
  options.lineSpacing = lineSpacing;
  options.language = language;

  Cache& cache = *_cache;
  // Colour and position are left out of the comparison because they don't affect shaping, so a
  // label that only moves or fades reuses its layout.
  if (!cache.valid || cache.text != text || cache.options.pixelSize != options.pixelSize ||
      cache.options.maxWidth != options.maxWidth || cache.options.align != options.align ||
      cache.options.lineSpacing != options.lineSpacing ||
      cache.options.language != options.language) {
    context.text->Shaper().Layout(text, options, cache.layout);
    cache.text = text;
    cache.options = options;
    cache.valid = true;
  }
  const TextLayout& layout = cache.layout;
  GlyphAtlas& atlas = context.text->Atlas();

  // Pack every glyph first: packing can grow the atlas, which changes texture coordinates.
  for (const PositionedGlyph& g : layout.glyphs)
    atlas.Find(g.face, g.glyph, options.pixelSize);

  // Spare width is shared out by the alignment: a 120 wide text in a 200 wide box at fraction 0.5
  // starts 40 pixels in.
  const float left = box.x + (box.width - layout.size.x) * fraction.x;
  const float top = box.YMax() - (box.height - layout.size.y) * (1.0f - fraction.y);
  // Must be read after the packing loop, since growth changes the atlas size.
  const float invW = 1.0f / static_cast<float>(atlas.Width());
  const float invH = 1.0f / static_cast<float>(atlas.Height());
  UiDrawList& list = context.list;
  list.UseTexture(UiTexture::Glyphs);
  context.list.glyphs = &atlas;
  for (const PositionedGlyph& g : layout.glyphs) {
    const AtlasGlyph* ag = atlas.Find(g.face, g.glyph, options.pixelSize);
    if (!ag || ag->width == 0 || ag->height == 0) continue;
    const float x0 = std::round(left + g.position.x + ag->bearingX);
    // Layout y grows downwards and screen y upwards, hence the subtraction: top 100, position 12
    // and bearing 10 put the glyph's upper edge at 98.
    const float y1 = std::round(top - (g.position.y - ag->bearingY));
    const Rect quad(x0, y1 - ag->height, ag->width, ag->height);
    list.AddRect(quad, c, {ag->x * invW, ag->y * invH},
                 {(ag->x + ag->width) * invW, (ag->y + ag->height) * invH});
  }
}

}  // namespace engine
