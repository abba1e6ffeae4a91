#pragma once
// The palette's pictures: each placeable template drawn off-screen, once, by a small software
// rasteriser over its meshes (seen from the front, a little from above and to the side, lit
// from the upper left), so every template added to the palette gets a picture of itself.

#include <string>

#include "engine/ui/sprite.h"

namespace engine {
class SceneObject;
}

namespace Brakkon::ui {

/// Side of a palette picture in pixels.
inline constexpr int kPalettePictureSize = 96;

/// The picture of `templateRoot` (its shown meshes, in their materials' colours), named
/// "palette:<name>"; a template without meshes gets a plain ring.
engine::SpritePtr PalettePicture(const engine::SceneObject& templateRoot, const std::string& name);

}  // namespace Brakkon::ui
