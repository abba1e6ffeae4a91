#pragma once
// The bullet-hole decal, drawn procedurally: a 2 x 2 atlas of four hole pictures in
// texture space, and the template decal mesh whose texture coordinates cover the first
// quarter (0..0.5 x 0..0.5). The renderer has no textures, so the controller bakes the
// atlas into vertex colours at each vertex's texture coordinate; Pixels() draws the same
// atlas as an image (for a textured material, previews and tests).

#include <cstdint>
#include <vector>

#include "engine/math/vec.h"
#include "engine/render/mesh.h"

namespace Brakkon {

class BulletHoleAtlas {
 public:
  /// The atlas colour at a texture coordinate (wrapped into 0..1). Opaque.
  static engine::Color Sample(engine::Vec2 uv);
  /// Which of the four pictures a texture coordinate falls in: 0 at (0, 0), 1 right of it,
  /// 2 above it, 3 diagonal.
  static int PictureAt(engine::Vec2 uv);
  /// The atlas as `size` x `size` RGBA8 pixels, first row at v = 0.
  static std::vector<uint8_t> Pixels(int size);

  /// The template decal: a disc of `radius` metres in the x-y plane facing +z (its local
  /// forward is the surface normal), lifted `lift` metres off the surface, with rings of
  /// vertices so that the baked pictures show. 32-bit indices.
  static engine::MeshPtr MakeTemplateMesh(float radius = 0.07f, float lift = 0.004f);
};

}  // namespace Brakkon
