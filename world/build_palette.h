#pragma once
// The build room's palette: the object templates a player can place, each with its category.
// The list is content (UI/BuildPalette), in palette order:
//
//   [{"template": "Props/Breakables/ExplosiveBarrel", "category": "Explosives"}, ...]
//
// A palette button is named after its template's file name ("ExplosiveBarrel"), so scripts
// tap it by that name. Categories are shown one at a time and stepped through with two
// arrows, wrapping at both ends.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace Brakkon {

/// The palette's categories, in the selector's order (stored as 32-bit values).
enum class PlaceableObjectTypes : int32_t {
  Furniture = 0,
  Computers = 1,
  Ceramics = 2,
  Glass = 3,
  Explosives = 4,
  Dummies = 5,
};
inline constexpr int kPlaceableObjectTypeCount = 6;

/// "Furniture", "Computers", ...
std::string_view NameOf(PlaceableObjectTypes type);
/// The category spelled `name`, if any.
std::optional<PlaceableObjectTypes> PlaceableObjectTypeNamed(std::string_view name);
/// The text key of a category's label ("CategoryFurniture").
std::string CategoryTextKey(PlaceableObjectTypes type);
/// The next and previous category, wrapping from the last to the first and back.
PlaceableObjectTypes NextCategory(PlaceableObjectTypes type);
PlaceableObjectTypes PreviousCategory(PlaceableObjectTypes type);

/// One placeable template.
struct PlaceableObject {
  /// Resource path of the template ("Props/Breakables/ExplosiveBarrel").
  std::string templatePath;
  /// Its file name, which names its palette button ("ExplosiveBarrel").
  std::string name;
  PlaceableObjectTypes category = PlaceableObjectTypes::Furniture;
};

/// The file name part of a resource path ("Props/Breakables/ExplosiveBarrel" -> "ExplosiveBarrel").
std::string TemplateFileName(std::string_view templatePath);

/// Reads the palette list (`fileName` names it in errors). Refuses what is not an array of
/// {"template", "category"} with a known category, and two templates of the same file name.
engine::Result<std::vector<PlaceableObject>> ParsePalette(std::string_view text,
                                                          std::string_view fileName);

/// The indices of the palette entries of `category`, in palette order.
std::vector<size_t> FilterPalette(std::span<const PlaceableObject> palette,
                                  PlaceableObjectTypes category);

/// The entry for `templatePath`, or nullptr.
const PlaceableObject* FindPlaceable(std::span<const PlaceableObject> palette,
                                     std::string_view templatePath);

}  // namespace Brakkon
