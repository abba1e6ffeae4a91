#pragma once
// Test helper: draws a text layout into a grey image through the glyph atlas, the way a
// renderer samples it, and writes PNG files.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"

namespace engine::test {

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // 0 white .. 255 black ink
};

/// Blends every glyph of `layout` into `image` with its box's top-left at (x, y).
void DrawLayout(const TextLayout& layout, GlyphAtlas& atlas, GreyImage& image, int x, int y);
/// Writes the image as an 8-bit grey PNG (ink dark on white). Returns false on failure.
bool WritePng(const GreyImage& image, const std::string& path);
/// The folder tests write pictures to: $BRAKKON_TEST_OUTPUT if set, else the test temp folder.
std::string TestOutputDir();

}  // namespace engine::test
