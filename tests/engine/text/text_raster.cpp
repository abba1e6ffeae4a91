/*
 * Draws text on the CPU. DrawLayout looks each positioned glyph up in the atlas and copies its
 * coverage into a grey image as ink, WritePng turns that ink image into a dark-on-white picture,
 * and TestOutputDir picks the folder for it. The caller must size the image's pixels to width
 * times height first, because drawing indexes them without resizing.
 */
#include "tests/engine/text/text_raster.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace engine::test {

void DrawLayout(const TextLayout& layout, GlyphAtlas& atlas, GreyImage& image, int x, int y) {
  for (const PositionedGlyph& g : layout.glyphs) {
    const AtlasGlyph* entry = atlas.Find(g.face, g.glyph, layout.pixelSize);
    if (!entry || entry->width == 0) continue;
    const int left = x + static_cast<int>(std::lround(g.position.x)) + entry->bearingX;
    // Image rows run downwards, so bearingY is subtracted: a position rounding to 20 with bearingY
    // 12 starts at row 8.
    const int top = y + static_cast<int>(std::lround(g.position.y)) - entry->bearingY;
    for (int row = 0; row < entry->height; ++row) {
      for (int col = 0; col < entry->width; ++col) {
        const int px = left + col, py = top + row;
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        const uint8_t coverage =
            atlas
                .Pixels()[static_cast<size_t>(entry->y + row) * static_cast<size_t>(atlas.Width()) +
                          static_cast<size_t>(entry->x + col)];
        uint8_t& dst = image.pixels[static_cast<size_t>(py) * static_cast<size_t>(image.width) +
                                    static_cast<size_t>(px)];
        // Overlapping boxes keep the stronger ink: 90 over 200 stays 200, with no byte overflow.
        dst = std::max(dst, coverage);
      }
    }
  }
}

bool WritePng(const GreyImage& image, const std::string& path) {
  std::vector<uint8_t> grey(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), grey.begin(),
                 [](uint8_t ink) { return static_cast<uint8_t>(255 - ink); });
  return stbi_write_png(path.c_str(), image.width, image.height, 1, grey.data(), image.width) != 0;
}

std::string TestOutputDir() {
  if (const char* dir = std::getenv("BRAKKON_TEST_OUTPUT"); dir && *dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }
  return ::testing::TempDir();
}

}  // namespace engine::test
