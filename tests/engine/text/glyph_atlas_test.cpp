/*
 * Exercises a cache that packs glyph coverage into one shared pixel buffer. Find returns the entry
 * for a face, glyph index and pixel size, adding it on first use, and the tests watch what that
 * changes: entry count, dirty rectangle, generation and height. Where entries are compared after
 * further additions, they are copied by value; the first test instead uses pointer equality to
 * show a cache hit.
 */
#include "engine/text/glyph_atlas.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/text/text_fixture.h"

namespace engine {
namespace {

uint32_t GlyphFor(char32_t c) {
  return test::SystemFonts().NominalGlyph(FontFace::Sans, c);
}

// Rectangles are half-open, so neighbours that share an edge do not overlap: with a at x 0, width
// 10 and b at x 10, the test 10 < 10 is false.
bool Overlap(const AtlasGlyph& a, const AtlasGlyph& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(GlyphAtlas, PacksAGlyphOnceAndMarksItDirty) {
  GlyphAtlas atlas(test::SystemFonts(), 256, 64);
  const AtlasGlyph* a = atlas.Find(FontFace::Sans, GlyphFor(U'A'), 32);
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->width, 10);
  EXPECT_GT(a->bearingY, 15);
  const AtlasRect dirty = atlas.DirtyRect();
  EXPECT_LE(dirty.x, a->x);
  EXPECT_GE(dirty.x + dirty.width, a->x + a->width);
  // Coverage was copied in.
  int ink = 0;
  for (int row = 0; row < a->height; ++row) {
    for (int col = 0; col < a->width; ++col) {
      // One byte per pixel, in rows of Width() bytes; the comparison adds 1 for each pixel more
      // than half covered.
      ink += atlas.Pixels()[(a->y + row) * atlas.Width() + a->x + col] > 128;
    }
  }
  EXPECT_GT(ink, 20);

  // Cleared before the second lookup, so an empty rectangle afterwards proves that the hit wrote
  // no pixels.
  atlas.ClearDirty();
  EXPECT_EQ(atlas.Find(FontFace::Sans, GlyphFor(U'A'), 32), a);
  EXPECT_EQ(atlas.GlyphCount(), 1u);
  EXPECT_TRUE(atlas.DirtyRect().Empty());
  // Another size is another entry.
  EXPECT_NE(atlas.Find(FontFace::Sans, GlyphFor(U'A'), 16), a);
  EXPECT_EQ(atlas.GlyphCount(), 2u);
}

TEST(GlyphAtlas, BlankGlyphsTakeNoSpace) {
  GlyphAtlas atlas(test::SystemFonts(), 64, 64);
  const AtlasGlyph* space = atlas.Find(FontFace::Sans, GlyphFor(U' '), 24);
  // A blank glyph still gets an entry with zero width; null is kept for a glyph that did not fit.
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->width, 0);
  EXPECT_TRUE(atlas.DirtyRect().Empty());
}

TEST(GlyphAtlas, GrowsWithoutMovingPackedGlyphs) {
  GlyphAtlas atlas(test::SystemFonts(), 128, 32, 1024);
  const AtlasGlyph first = *atlas.Find(FontFace::Sans, GlyphFor(U'W'), 24);
  std::vector<uint8_t> before;
  for (int row = 0; row < first.height; ++row) {
    for (int col = 0; col < first.width; ++col) {
      before.push_back(atlas.Pixels()[(first.y + row) * atlas.Width() + first.x + col]);
    }
  }
  // Sampled once 'W' is in, so the change seen later comes from the letters that follow.
  const uint32_t generation = atlas.Generation();
  std::vector<AtlasGlyph> packed;
  for (char32_t c = U'a'; c <= U'z'; ++c)
    packed.push_back(*atlas.Find(FontFace::Sans, GlyphFor(c), 24));
  EXPECT_GT(atlas.Height(), 32);
  EXPECT_NE(atlas.Generation(), generation);
  const AtlasGlyph again = *atlas.Find(FontFace::Sans, GlyphFor(U'W'), 24);
  EXPECT_EQ(again.x, first.x);
  EXPECT_EQ(again.y, first.y);
  size_t k = 0;
  for (int row = 0; row < first.height; ++row) {
    for (int col = 0; col < first.width; ++col) {
      // The address is worked out anew from the current width, and the bytes must equal those
      // saved before the atlas grew.
      EXPECT_EQ(atlas.Pixels()[(first.y + row) * atlas.Width() + first.x + col], before[k++]);
    }
  }
  for (size_t i = 0; i < packed.size(); ++i) {
    EXPECT_FALSE(Overlap(packed[i], first));
    for (size_t j = i + 1; j < packed.size(); ++j)
      EXPECT_FALSE(Overlap(packed[i], packed[j]));
    EXPECT_LE(packed[i].y + packed[i].height, atlas.Height());
  }
}

TEST(GlyphAtlas, FullAtlasRefusesAndClearStartsAfresh) {
  // The limit equals the starting height of 64, so the atlas cannot grow and has to turn glyphs
  // away.
  GlyphAtlas atlas(test::SystemFonts(), 64, 64, 64);
  int refused = 0;
  for (char32_t c = U'A'; c <= U'Z'; ++c) {
    if (!atlas.Find(FontFace::Sans, GlyphFor(c), 40)) ++refused;
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(atlas.Height(), 64);
  atlas.Clear();
  EXPECT_EQ(atlas.GlyphCount(), 0u);
  EXPECT_NE(atlas.Find(FontFace::Sans, GlyphFor(U'Z'), 40), nullptr);
}

}  // namespace
}  // namespace engine
