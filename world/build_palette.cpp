/*
 * Reads the palette's JSON text into a checked list of placeable templates and answers lookups on
 * it by category or path. Category names serve both ways: ParsePalette turns them into enum
 * values, and CategoryTextKey builds text keys from them. The functions keep no state, and parse
 * errors go back to the caller as text naming the file.
 */
#include "world/build_palette.h"

#include <array>
#include <set>

#include "engine/core/json_document.h"

namespace Brakkon {

namespace {

// The order must follow the enum's values, as NameOf indexes by value and PlaceableObjectTypeNamed
// casts the index back. These are also the exact, case-sensitive spellings a palette file must
// use.
constexpr std::array<std::string_view, kPlaceableObjectTypeCount> kNames = {
    "Furniture", "Computers", "Ceramics", "Glass", "Explosives", "Dummies"};

}  // namespace

std::string_view NameOf(PlaceableObjectTypes type) {
  // A negative value becomes a huge size_t, so the single comparison below guards both ends.
  const auto i = static_cast<size_t>(type);
  return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

std::optional<PlaceableObjectTypes> PlaceableObjectTypeNamed(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<PlaceableObjectTypes>(i);
  return std::nullopt;
}

std::string CategoryTextKey(PlaceableObjectTypes type) {
  return "Category" + std::string(NameOf(type));
}

PlaceableObjectTypes NextCategory(PlaceableObjectTypes type) {
  return static_cast<PlaceableObjectTypes>((static_cast<int32_t>(type) + 1) %
                                           kPlaceableObjectTypeCount);
}

PlaceableObjectTypes PreviousCategory(PlaceableObjectTypes type) {
  // Adding the count first keeps the operand from going negative, since % keeps the sign in C++:
  // with six categories, 0 gives (0 + 6 - 1) % 6 = 5.
  return static_cast<PlaceableObjectTypes>(
      (static_cast<int32_t>(type) + kPlaceableObjectTypeCount - 1) % kPlaceableObjectTypeCount);
}

std::string TemplateFileName(std::string_view templatePath) {
  // "Props/Chair" gives "Chair" and a path without a slash is returned whole. One that ends in a
  // slash gives an empty name, which ParsePalette refuses.
  const size_t slash = templatePath.find_last_of('/');
  return std::string(slash == std::string_view::npos ? templatePath
                                                     : templatePath.substr(slash + 1));
}

// One bad entry fails the whole palette; the message gives its index, counted from 0.
engine::Result<std::vector<PlaceableObject>> ParsePalette(std::string_view text,
                                                          std::string_view fileName) {
  auto parsed = engine::ParseJson(text, fileName);
  if (!parsed) return engine::Fail(parsed.error);
  const std::string file(fileName);
  if (!parsed.value.is_array())
    return engine::Fail(file + ": expected an array of {\"template\", \"category\"}");
  std::vector<PlaceableObject> palette;
  std::set<std::string> seen;
  for (size_t i = 0; i < parsed.value.size(); ++i) {
    const nlohmann::json& entry = parsed.value[i];
    const std::string where = file + ": entry " + std::to_string(i);
    // The order matters: indexing a const JSON object with a key it lacks is undefined, so
    // `contains` is asked first.
    if (!entry.is_object() || !entry.contains("template") || !entry["template"].is_string() ||
        !entry.contains("category") || !entry["category"].is_string())
      return engine::Fail(where + " needs \"template\" and \"category\" strings");
    PlaceableObject object;
    object.templatePath = entry["template"].get<std::string>();
    object.name = TemplateFileName(object.templatePath);
    if (object.name.empty()) return engine::Fail(where + " has an empty template path");
    const auto category = PlaceableObjectTypeNamed(entry["category"].get<std::string>());
    if (!category)
      return engine::Fail(where + ": unknown category '" + entry["category"].get<std::string>() +
                          "'");
    object.category = *category;
    // The file name names the palette button, so it must be unique.
    if (!seen.insert(object.name).second)
      return engine::Fail(where + ": a template named '" + object.name + "' is listed already");
    palette.push_back(std::move(object));
  }
  return palette;
}

std::vector<size_t> FilterPalette(std::span<const PlaceableObject> palette,
                                  PlaceableObjectTypes category) {
  std::vector<size_t> shown;
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i].category == category) shown.push_back(i);
  return shown;
}

// Compares the full path, not the file name. The result points into the caller's list and is good
// only until that list changes.
const PlaceableObject* FindPlaceable(std::span<const PlaceableObject> palette,
                                     std::string_view templatePath) {
  for (const PlaceableObject& object : palette)
    if (object.templatePath == templatePath) return &object;
  return nullptr;
}

}  // namespace Brakkon
