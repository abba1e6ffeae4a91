/*
 * Tests the way from a UTF-8 string to positioned glyphs and lines. All tests but the last go
 * through LayOut, which builds a new shaper over the shared system fonts, and then read the result
 * by byte offset: a glyph's cluster is the offset of the text it came from, and lines carry byte
 * and glyph ranges. This lets a test set reading order, given by bytes, against drawn order, given
 * by x positions, which run opposite ways in right-to-left text. Parameterized suites repeat one
 * check over languages, Han faces and alignments.
 */
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/text/glyph_atlas.h"
#include "tests/engine/text/language_samples.h"
#include "tests/engine/text/text_fixture.h"

namespace engine {
namespace {

using test::kLanguageSamples;
using test::LanguageSample;

// The shaper is destroyed on return, so the tests rely on a layout that stands on its own, and no
// shaping state passes from one call to the next.
TextLayout LayOut(std::string_view text, TextLayoutOptions options = {}) {
  TextShaper shaper(test::SystemFonts());
  return shaper.Layout(text, options);
}

// The glyph drawn for the character at byte offset `cluster` (the first one, if several).
const PositionedGlyph* FindGlyph(const TextLayout& layout, uint32_t cluster) {
  for (const PositionedGlyph& g : layout.glyphs) {
    if (g.cluster == cluster) return &g;
  }
  return nullptr;
}

// Like FindGlyph, for checks that need the glyph: a missing one fails the test.
const PositionedGlyph& GlyphOf(const TextLayout& layout, uint32_t cluster) {
  // Static because a reference to it is returned: ADD_FAILURE records the failure but does not
  // stop the test, which goes on with this empty glyph.
  static const PositionedGlyph kNone{};
  const PositionedGlyph* g = FindGlyph(layout, cluster);
  if (!g) ADD_FAILURE() << "no glyph for byte " << cluster;
  return g ? *g : kNone;
}

class TwentyLanguages : public ::testing::TestWithParam<LanguageSample> {};

TEST_P(TwentyLanguages, EveryCharacterHasARealGlyph) {
  const LanguageSample& sample = GetParam();
  TextLayoutOptions options;
  options.language = std::string(sample.tag);
  const TextLayout layout = LayOut(sample.text, options);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.missingGlyphs, 0);
  EXPECT_GT(layout.glyphs.size(), 5u);
  // Glyph 0 is what a font draws for a character it lacks, so it must not appear even if the
  // missing count says zero.
  for (const PositionedGlyph& g : layout.glyphs)
    EXPECT_NE(g.glyph, 0u) << "at byte " << g.cluster;
  EXPECT_GT(layout.size.x, 50.0f);
}

TEST_P(TwentyLanguages, ParagraphDirectionAndReadingOrder) {
  const LanguageSample& sample = GetParam();
  // No language is passed, so the direction has to come from the text alone.
  const TextLayout layout = LayOut(sample.text);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].rightToLeft, sample.rightToLeft);
  // The first character read sits at the reading edge: rightmost for right-to-left text.
  const PositionedGlyph& first = GlyphOf(layout, 0);
  // Extremes of the glyph positions, not of their ink; the start values lie far outside the
  // layout, so the first glyph replaces both.
  float minX = 1e9f, maxX = -1e9f;
  for (const PositionedGlyph& g : layout.glyphs) {
    minX = std::min(minX, g.position.x);
    maxX = std::max(maxX, g.position.x);
  }
  if (sample.rightToLeft) {
    EXPECT_GT(first.position.x, maxX - 30.0f);
  } else {
    EXPECT_LT(first.position.x, minX + 1.0f);
  }
}

TEST_P(TwentyLanguages, InkStaysInsideEvenlySpacedLineBoxes) {
  const LanguageSample& sample = GetParam();
  TextLayoutOptions options;
  options.language = std::string(sample.tag);
  options.maxWidth = 160;  // a few lines each
  const TextLayout layout = LayOut(sample.text, options);
  ASSERT_GE(layout.lines.size(), 2u);
  GlyphAtlas atlas(test::SystemFonts());
  // The assertion above guarantees a second line. Later gaps are compared with this first one, so
  // a line with taller glyphs may not push its neighbours apart.
  const float pitch = layout.lines[1].baseline - layout.lines[0].baseline;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const TextLine& line = layout.lines[i];
    if (i > 0) {
      EXPECT_FLOAT_EQ(line.baseline - layout.lines[i - 1].baseline, pitch);
    }
    for (uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
      const PositionedGlyph& glyph = layout.glyphs[g];
      const AtlasGlyph* ink = atlas.Find(glyph.face, glyph.glyph, layout.pixelSize);
      ASSERT_NE(ink, nullptr);
      // Spaces and other blank glyphs have no ink to measure.
      if (ink->height == 0) continue;
      // y grows downwards and bearingY is the rise from the baseline to the top of the ink. With y
      // 100, bearingY 18 and height 24 the ink runs from 82 to 106.
      const float top = glyph.position.y - static_cast<float>(ink->bearingY);
      const float bottom = top + static_cast<float>(ink->height);
      EXPECT_GE(top, line.baseline - line.ascender - 1.5f) << "line " << i;
      // The descender is negative, so subtracting it moves down: baseline 100 and descender -6 put
      // the bottom of the box at 106, and 107.5 with the slack.
      EXPECT_LE(bottom, line.baseline - line.descender + 1.5f) << "line " << i;
    }
  }
  // No script is spaced much wider than Latin text.
  EXPECT_LT(pitch, 1.6f * options.pixelSize);
}

INSTANTIATE_TEST_SUITE_P(Samples, TwentyLanguages, ::testing::ValuesIn(kLanguageSamples),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TextLayout, ArabicLettersAreJoined) {
  // beh, yeh, teh: initial, medial and final forms, none of them the isolated glyph.
  const std::string word = "بيت";
  const char32_t letters[] = {U'ب', U'ي', U'ت'};
  const TextLayout layout = LayOut(word);
  FontLibrary& fonts = test::SystemFonts();
  // One glyph per letter, with no ligature, which the lookups at bytes 0, 2 and 4 depend on.
  ASSERT_EQ(layout.glyphs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const PositionedGlyph& g = GlyphOf(layout, static_cast<uint32_t>(2 * i));  // 2 bytes each
    EXPECT_EQ(g.face, FontFace::Arabic);
    EXPECT_TRUE(g.rightToLeft);
    // NominalGlyph maps a character without regard to its neighbours, so an equal index would mean
    // that no joining took place.
    EXPECT_NE(g.glyph, fonts.NominalGlyph(FontFace::Arabic, letters[i])) << "letter " << i;
  }
  // Right to left: each letter stands left of the one before it.
  EXPECT_GT(GlyphOf(layout, 0).position.x, GlyphOf(layout, 2).position.x);
  EXPECT_GT(GlyphOf(layout, 2).position.x, GlyphOf(layout, 4).position.x);
}

TEST(TextLayout, LatinInsideHebrewKeepsItsOwnOrder) {
  const std::string text = "שלום Brakkon עולם";
  const TextLayout layout = LayOut(text);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_TRUE(layout.lines[0].rightToLeft);
  const auto at = [&](std::string_view part) {
    // find gives the offset of the part's first byte, which is the cluster of its first character;
    // "k" therefore means the first k in the Latin word.
    return GlyphOf(layout, static_cast<uint32_t>(text.find(part))).position.x;
  };
  EXPECT_GT(at("שלום"), at("B"));  // the first Hebrew word is right of the Latin one
  EXPECT_GT(at("B"), at("עולם"));  // and the last one is left of it
  EXPECT_LT(at("B"), at("k"));     // Latin still reads left to right
  EXPECT_EQ(GlyphOf(layout, static_cast<uint32_t>(text.find("B"))).face, FontFace::Sans);
}

TEST(TextLayout, ThaiMarksStackOnTheirBase) {
  // ห + ้ (tone mark above) + ม: the mark joins its base's cluster and takes no advance.
  const std::string text = "ห้ม";
  const TextLayout layout = LayOut(text);
  EXPECT_EQ(layout.missingGlyphs, 0);
  ASSERT_EQ(layout.glyphs.size(), 3u);
  // Taken by index because the mark has no cluster of its own: it starts at byte 3 but reports 0,
  // the offset of its base, so a lookup at byte 3 would find nothing.
  const PositionedGlyph& mark = layout.glyphs[1];
  EXPECT_EQ(mark.face, FontFace::Thai);
  EXPECT_EQ(mark.cluster, 0u);
  EXPECT_FLOAT_EQ(mark.advance, 0.0f);
  EXPECT_NE(mark.glyph, 0u);
  // The mark is drawn over its base, not after it.
  EXPECT_GE(mark.position.x, layout.glyphs[0].position.x - 1.0f);
  EXPECT_LE(mark.position.x, layout.glyphs[0].position.x + layout.glyphs[0].advance + 1.0f);
}

struct FaceCase {
  const char* label;
  const char* text;
  // Empty means no hint, which leaves the choice to the characters in the text.
  const char* language;
  FontFace expected;
};

class HanFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P(HanFace, PicksTheRegionalFace) {
  const FaceCase& c = GetParam();
  TextLayoutOptions options;
  options.language = c.language;
  const TextLayout layout = LayOut(c.text, options);
  ASSERT_FALSE(layout.glyphs.empty());
  // Only the first glyph is checked. In the kana and Hangul rows that is a Han character standing
  // before the deciding script, so the choice must take in text that comes later.
  EXPECT_EQ(layout.glyphs[0].face, c.expected);
  EXPECT_EQ(layout.missingGlyphs, 0);
}

// Han characters alone fall to the Simplified face, while kana or Hangul beside them selects
// Japanese or Korean. The "Japanese" row holds Han characters only, so there the hint has to
// decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, HanFace,
    ::testing::Values(FaceCase{"HanAlone", "房间", "", FontFace::CjkSimplified},
                      FaceCase{"HanWithKana", "部屋を", "", FontFace::CjkJapanese},
                      FaceCase{"HanWithHangul", "房방", "", FontFace::CjkKorean},
                      FaceCase{"Japanese", "部屋", "ja", FontFace::CjkJapanese},
                      FaceCase{"Traditional", "房間", "zh-Hant", FontFace::CjkTraditional},
                      FaceCase{"Simplified", "房间", "zh-Hans", FontFace::CjkSimplified},
                      FaceCase{"Korean", "한국어", "", FontFace::CjkKorean}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(TextLayout, FallsBackPerScriptInMixedText) {
  const std::string text = "Score: 10 نقاط and 点";
  const TextLayout layout = LayOut(text);
  EXPECT_EQ(layout.missingGlyphs, 0);
  EXPECT_EQ(GlyphOf(layout, 0).face, FontFace::Sans);
  // A UTF-8 sequence cannot match in the middle of another character, so find lands on a character
  // start even among multi-byte text.
  EXPECT_EQ(GlyphOf(layout, static_cast<uint32_t>(text.find("ن"))).face, FontFace::Arabic);
  EXPECT_EQ(GlyphOf(layout, static_cast<uint32_t>(text.find("点"))).face, FontFace::CjkSimplified);
}

TEST(TextLayout, WrapsAtSpacesWithinTheWidth) {
  const std::string text = "Choose a room and wreck it with every weapon you have";
  TextLayoutOptions options;
  options.pixelSize = 20;
  options.maxWidth = 180;
  const TextLayout layout = LayOut(text, options);
  ASSERT_GT(layout.lines.size(), 2u);
  // Carries the end of one line to the start of the next. As no line may begin with a space, the
  // space at a break belongs to the line it ends: a first line "Choose a room and " would cover
  // bytes 0 to 18 and the next begin at 'w'.
  uint32_t expectedBegin = 0;
  for (const TextLine& line : layout.lines) {
    EXPECT_LE(line.width, options.maxWidth);
    EXPECT_EQ(line.byteBegin, expectedBegin);  // lines cover the text without gaps
    EXPECT_NE(text[line.byteBegin], ' ');
    expectedBegin = line.byteEnd;
  }
  EXPECT_EQ(expectedBegin, text.size());
  // Lines go down the box.
  for (size_t i = 1; i < layout.lines.size(); ++i) {
    EXPECT_GT(layout.lines[i].baseline, layout.lines[i - 1].baseline);
  }
  EXPECT_GE(layout.size.y, layout.lines.back().baseline);
}

TEST(TextLayout, WordWiderThanTheLineIsBrokenBetweenClusters) {
  TextLayoutOptions options;
  options.maxWidth = 60;
  const TextLayout layout = LayOut("Unbreakablewordhere", options);
  EXPECT_GT(layout.lines.size(), 2u);
  size_t glyphs = 0;
  for (const TextLine& line : layout.lines) {
    EXPECT_LE(line.width, options.maxWidth);
    EXPECT_GT(line.glyphCount, 0u);
    glyphs += line.glyphCount;
  }
  // The word has 19 letters, so the sum shows that no letter was lost or drawn twice at a break
  // and that no hyphen was added.
  EXPECT_EQ(glyphs, 19u);
}

TEST(TextLayout, ChineseWrapsBetweenIdeographsButNotBeforeAComma) {
  const std::string text = "选择一个房间，然后把它砸碎";
  TextLayoutOptions options;
  options.pixelSize = 20;
  // That is 130 pixels. Six ideographs of 20 take 120 and the comma, seventh in the text, would
  // reach 140, so the plain break would fall right before it; the line has to break earlier.
  options.maxWidth = 6.5f * 20;  // six ideographs and a bit
  const TextLayout layout = LayOut(text, options);
  ASSERT_GE(layout.lines.size(), 2u);
  for (const TextLine& line : layout.lines) {
    EXPECT_LE(line.width, options.maxWidth);
    // The full-width comma takes 3 bytes in UTF-8.
    EXPECT_NE(text.substr(line.byteBegin, 3), "，");
  }
}

TEST(TextLayout, RightToLeftTextWrapsAndEachLineReadsRightToLeft) {
  const std::string text = "اختر غرفة للعب ثم حطمها بكل سلاح لديك";
  TextLayoutOptions options;
  options.maxWidth = 150;
  const TextLayout layout = LayOut(text, options);
  ASSERT_GE(layout.lines.size(), 2u);
  // The first line holds the start of the sentence.
  EXPECT_EQ(layout.lines[0].byteBegin, 0u);
  for (const TextLine& line : layout.lines) {
    EXPECT_TRUE(line.rightToLeft);
    // byteBegin is the first character read on the line, so no other glyph of that line may stand
    // further right.
    const PositionedGlyph& first = GlyphOf(layout, line.byteBegin);
    for (uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
      EXPECT_LE(layout.glyphs[g].position.x, first.position.x + 0.01f);
    }
  }
}

struct AlignCase {
  const char* label;
  TextAlign align;
  float expectedLeftFraction;  // of the free space
};

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, PlacesTheLineInTheBox) {
  TextLayoutOptions options;
  options.maxWidth = 400;
  options.align = GetParam().align;
  const TextLayout layout = LayOut("Short line", options);
  ASSERT_EQ(layout.lines.size(), 1u);
  const TextLine& line = layout.lines[0];
  EXPECT_NEAR(line.left, (400 - line.width) * GetParam().expectedLeftFraction, 0.51f);
  EXPECT_NEAR(layout.glyphs[0].position.x, line.left, 0.01f);
  // With a maximum width set, the layout reports the width of the box, not that of the text.
  EXPECT_FLOAT_EQ(layout.size.x, 400);
}

INSTANTIATE_TEST_SUITE_P(Cases, Alignment,
                         ::testing::Values(AlignCase{"Left", TextAlign::Left, 0.0f},
                                           AlignCase{"Center", TextAlign::Center, 0.5f},
                                           AlignCase{"Right", TextAlign::Right, 1.0f}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(TextLayout, NewlinesStartParagraphsAndEmptyTextHasOneEmptyLine) {
  // Breaks are at bytes 3, 7 to 8 and 9. The "\r\n" counts as one, the third line is empty, and
  // "four" starts at byte 10.
  const TextLayout two = LayOut("one\ntwo\r\n\nfour");
  ASSERT_EQ(two.lines.size(), 4u);
  EXPECT_EQ(two.lines[2].glyphCount, 0u);
  EXPECT_EQ(two.lines[3].byteBegin, 10u);
  const TextLayout empty = LayOut("");
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_TRUE(empty.glyphs.empty());
  // Even an empty text takes up the height of a line.
  EXPECT_GT(empty.size.y, 0.0f);
}

TEST(TextLayout, MalformedUtf8IsReplacedNotTrusted) {
  // Bytes 2 and 4 are lead bytes whose continuation never comes, and 6 to 7 are a three-byte
  // sequence cut off by the end. Only the broken bytes may be replaced, so '(' stays at byte 3 and
  // 'z' at 5.
  const std::string bad = std::string("ok") + '\xC3' + '\x28' + '\xF0' + "z" + '\xE2' + '\x82';
  const TextLayout layout = LayOut(bad);
  ASSERT_EQ(layout.lines.size(), 1u);
  // Offsets refer to the input, not to a repaired copy, so the line ends at 8 with the cut-off
  // tail included.
  EXPECT_EQ(layout.lines[0].byteEnd, bad.size());
  std::set<uint32_t> clusters;
  for (const PositionedGlyph& g : layout.glyphs)
    clusters.insert(g.cluster);
  EXPECT_TRUE(clusters.count(3));  // the '(' after the bad lead byte survives
  EXPECT_TRUE(clusters.count(5));  // and so does the 'z'
}

TEST(TextLayout, ReusedShaperGivesTheSameResult) {
  TextShaper shaper(test::SystemFonts());
  TextLayout a, b;
  shaper.Layout("שלום עולם", {}, a);
  // Puts other text through the shaper and into b first, so glyphs or state left over from it
  // would show in the comparison.
  shaper.Layout("Something else entirely", {}, b);
  shaper.Layout("שלום עולם", {}, b);
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    EXPECT_EQ(a.glyphs[i].glyph, b.glyphs[i].glyph);
    EXPECT_EQ(a.glyphs[i].position, b.glyphs[i].position);
  }
}

}  // namespace
}  // namespace engine
