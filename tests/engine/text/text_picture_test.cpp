// Draws one line in each of the twenty languages into a PNG, so a person can check the shaping
// (joined Arabic, right-to-left Hebrew, Thai marks, CJK glyphs), and checks that each line has ink.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"
#include "tests/engine/text/language_samples.h"
#include "tests/engine/text/text_fixture.h"
#include "tests/engine/text/text_raster.h"

namespace engine {
namespace {

TEST(TextPicture, TwentyLanguagesDrawnToPng) {
  FontLibrary& fonts = test::SystemFonts();
  TextShaper shaper(fonts);
  // Shared by all rows and by both text sizes; each size of a glyph has its own entry.
  GlyphAtlas atlas(fonts);
  constexpr int kWidth = 900, kRowHeight = 44;
  constexpr int kRows = static_cast<int>(std::size(test::kLanguageSamples));
  // Twenty rows of 44 pixels and 8 spare make an image 888 high.
  test::GreyImage image{kWidth, kRows * kRowHeight + 8, {}};
  // The pixel buffer starts out empty, so it must be given its full size, all black, before
  // anything is drawn.
  image.pixels.assign(static_cast<size_t>(image.width * image.height), 0);

  for (int row = 0; row < kRows; ++row) {
    const test::LanguageSample& sample = test::kLanguageSamples[row];
    TextLayoutOptions label;
    label.pixelSize = 18;
    test::DrawLayout(shaper.Layout(sample.name, label), atlas, image, 8, row * kRowHeight + 8);
    TextLayoutOptions options;
    options.pixelSize = 26;
    options.language = std::string(sample.tag);
    // The sample's box runs from x 180 to 880, which leaves 20 pixels before the image edge.
    options.maxWidth = 700;
    // A right-to-left line is set against the right side of its box, where its reading starts.
    options.align = sample.rightToLeft ? TextAlign::Right : TextAlign::Left;
    const TextLayout layout = shaper.Layout(sample.text, options);
    // Checked apart from the ink, since a placeholder box for a missing character would count as
    // ink too.
    EXPECT_EQ(layout.missingGlyphs, 0) << sample.name;
    test::DrawLayout(layout, atlas, image, 180, row * kRowHeight + 2);

    int ink = 0;
    for (int y = row * kRowHeight; y < (row + 1) * kRowHeight; ++y) {
      // Counting starts at the sample's column, so the ink of the name label to its left is not
      // included.
      for (int x = 180; x < kWidth; ++x)
        ink += image.pixels[static_cast<size_t>(y * kWidth + x)] > 128;
    }
    EXPECT_GT(ink, 300) << sample.name << " drew almost nothing";
  }
  const std::string path = test::TestOutputDir() + "/text_twenty_languages.png";
  ASSERT_TRUE(test::WritePng(image, path)) << path;
  // Comes after the assertion on WritePng because file_size throws if the file is not there.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  std::printf("wrote %s\n", path.c_str());
}

TEST(TextPicture, WrappedAndAlignedParagraphs) {
  FontLibrary& fonts = test::SystemFonts();
  TextShaper shaper(fonts);
  GlyphAtlas atlas(fonts);
  test::GreyImage image{900, 330, {}};
  image.pixels.assign(static_cast<size_t>(image.width * image.height), 0);
  const char* texts[] = {
      "Choose a room, pick a weapon from the panel and wreck everything you can see.",
      "اختر غرفة، ثم اختر سلاحًا من اللوحة وحطّم كل ما تراه أمامك في الغرفة.",
      "部屋を選んで、パネルから武器を選び、見えるものを全部こわそう。"};
  // Paired with the texts by index: English left, Arabic right, Japanese centred.
  const TextAlign aligns[] = {TextAlign::Left, TextAlign::Right, TextAlign::Center};
  for (int i = 0; i < 3; ++i) {
    // No language is set, so direction and fonts follow from each text; the kana in the third one
    // mark it as Japanese.
    TextLayoutOptions options;
    options.pixelSize = 22;
    options.maxWidth = 270;
    options.align = aligns[i];
    const TextLayout layout = shaper.Layout(texts[i], options);
    EXPECT_GE(layout.lines.size(), 2u);
    // Measured line by line, because the layout's own width is that of the box once a maximum is
    // set.
    for (const TextLine& line : layout.lines)
      EXPECT_LE(line.width, 270.0f);
    // The boxes start at 10, 310 and 610 and are 270 wide, so 30 pixels lie between them and the
    // last ends at 880, inside the 900 of the image.
    test::DrawLayout(layout, atlas, image, 10 + i * 300, 10);
  }
  const std::string path = test::TestOutputDir() + "/text_wrapped_paragraphs.png";
  ASSERT_TRUE(test::WritePng(image, path));
  std::printf("wrote %s\n", path.c_str());
}

}  // namespace
}  // namespace engine
