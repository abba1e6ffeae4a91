#pragma once
// Procedural weapon icons: a small vector drawing per known weapon, rasterised once; any other
// weapon gets its initial in a ring, so weapons added to the content still get an icon.

#include <string_view>

#include "engine/ui/sprite.h"

namespace Brakkon::ui {

engine::SpritePtr WeaponIcon(std::string_view weaponName);

}  // namespace Brakkon::ui
