#pragma once
// What a canvas draws in one frame, as plain data: coloured, textured triangles in screen
// pixels (origin bottom-left), in drawing order, grouped into commands that share a texture.
// Built each frame into reused buffers; a UiDrawBackend (OpenGL, or none when headless)
// consumes it.

#include <cstdint>
#include <vector>

#include "engine/math/vec.h"
#include "engine/ui/rect.h"

namespace engine {

class Sprite;
class GlyphAtlas;

struct UiVertex {
  Vec2 position;  // screen pixels
  Vec2 uv;        // texture coordinates, (0,0) top-left of the texture
  Color color;    // multiplies the texture; premultiplied by nothing
};

enum class UiTexture : uint8_t {
  White,   // flat colour
  Sprite,  // a Sprite's RGBA pixels
  Glyphs,  // the glyph atlas' coverage (alpha only)
};

struct UiDrawCommand {
  UiTexture texture = UiTexture::White;
  const Sprite* sprite = nullptr;  // for UiTexture::Sprite; valid while the list is drawn
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;  // triangle list
  std::vector<UiDrawCommand> commands;
  /// The glyph atlas that UiTexture::Glyphs commands sample (nullptr when no text).
  GlyphAtlas* glyphs = nullptr;
  int screenWidth = 0;
  int screenHeight = 0;

  /// Empties the list and keeps its capacity.
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
  /// Starts (or continues) a command drawing with this texture.
  void UseTexture(UiTexture texture, const Sprite* sprite = nullptr) {
    if (!commands.empty()) {
      UiDrawCommand& last = commands.back();
      if (last.texture == texture && last.sprite == sprite) return;
      if (last.indexCount == 0) {
        last.texture = texture;
        last.sprite = sprite;
        return;
      }
    }
    commands.push_back({texture, sprite, static_cast<uint32_t>(indices.size()), 0});
  }
  /// A quad from corners in counter-clockwise order starting at the lower-left.
  void AddQuad(const UiVertex& lowerLeft, const UiVertex& lowerRight, const UiVertex& upperRight,
               const UiVertex& upperLeft) {
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.push_back(lowerLeft);
    vertices.push_back(lowerRight);
    vertices.push_back(upperRight);
    vertices.push_back(upperLeft);
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
      indices.push_back(base + i);
    commands.back().indexCount += 6;
  }
  /// An axis-aligned quad; uv covers [uvMin, uvMax] with v growing downwards.
  void AddRect(const Rect& r, const Color& color, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1}) {
    AddQuad({{r.XMin(), r.YMin()}, {uvMin.x, uvMax.y}, color},
            {{r.XMax(), r.YMin()}, {uvMax.x, uvMax.y}, color},
            {{r.XMax(), r.YMax()}, {uvMax.x, uvMin.y}, color},
            {{r.XMin(), r.YMax()}, {uvMin.x, uvMin.y}, color});
  }
  /// One triangle of already-placed vertices.
  void AddTriangle(const UiVertex& a, const UiVertex& b, const UiVertex& c) {
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    for (uint32_t i : {0u, 1u, 2u})
      indices.push_back(base + i);
    commands.back().indexCount += 3;
  }
};

/// Draws a frame's interface on top of the 3D picture.
class UiDrawBackend {
 public:
  virtual ~UiDrawBackend() = default;
  /// Draws the lists, first to last (later lists on top).
  virtual void Draw(const std::vector<const UiDrawList*>& lists) = 0;
};

}  // namespace engine
