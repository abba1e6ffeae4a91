/*
 * Draws weapon icons from formulas instead of image files. A shape is a function giving the signed
 * distance from a point to its outline; Rasterise samples it once per pixel and turns the distance
 * into alpha. WeaponIcon chooses a shape or an existing sprite by name and caches the result in a
 * static map that has no lock, so calls must not overlap between threads.
 */
#include "ui/weapon_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Brakkon::ui {

namespace {

constexpr int kSize = 96;

// Signed distances in a -1..1 square, y up; negative inside.
float Box(float x, float y, float cx, float cy, float hx, float hy) {
  // `dx` and `dy` are the overshoot past the half sizes. Outside, the positive parts give the
  // distance to the edge or corner; inside, the larger negative one gives the nearest edge: at the
  // centre of a 0.75 by 0.16 box that is -0.16.
  const float dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
  const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f);
}
float Disc(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}
// A ring of radius `r` reaching `w` to either side, so 0.95 and 0.08 cover radii 0.87 to 1.03.
float Arc(float x, float y, float cx, float cy, float r, float w) {
  return std::fabs(std::hypot(x - cx, y - cy) - r) - w;
}
float Union(float a, float b) {
  return std::min(a, b);
}

using Shape = std::function<float(float, float)>;

const std::map<std::string, Shape, std::less<>>& Shapes() {
  static const std::map<std::string, Shape, std::less<>> shapes = {
      {"Pistol",
       [](float x, float y) {
         return Union(Box(x, y, 0.05f, 0.3f, 0.75f, 0.16f), Box(x, y, -0.4f, -0.2f, 0.16f, 0.4f));
       }},
      {"Rocket",
       [](float x, float y) {
         const float body = Box(x, y, 0, -0.05f, 0.2f, 0.6f);
         const float nose = Disc(x, y, 0, 0.55f, 0.2f);
         const float fins = Box(x, y, 0, -0.6f, 0.45f, 0.12f);
         return Union(Union(body, nose), fins);
       }},
      {"Bow",
       [](float x, float y) {
         // Taking the max intersects two shapes: the ring is cut to x >= -0.05, leaving only the
         // bow's curve.
         const float arc = std::max(Arc(x, y, -0.55f, 0, 0.95f, 0.08f), -x - 0.05f);
         const float string = Box(x, y, -0.02f, 0, 0.03f, 0.8f);
         const float arrow = Box(x, y, 0.25f, 0, 0.65f, 0.04f);
         return Union(Union(arc, string), arrow);
       }},
      {"Grenade",
       [](float x, float y) {
         return Union(Disc(x, y, 0, -0.15f, 0.6f), Box(x, y, 0.1f, 0.55f, 0.22f, 0.12f));
       }},
      {"Laser",
       [](float x, float y) {
         return Union(Box(x, y, -0.45f, 0, 0.35f, 0.22f), Box(x, y, 0.4f, 0, 0.55f, 0.05f));
       }},
      {"Drone",
       [](float x, float y) {
         const float body = Box(x, y, 0, 0, 0.25f, 0.15f);
         const float arms = Box(x, y, 0, 0, 0.7f, 0.05f);
         return Union(Union(body, arms),
                      Union(Disc(x, y, -0.7f, 0.15f, 0.2f), Disc(x, y, 0.7f, 0.15f, 0.2f)));
       }},
  };
  return shapes;
}

engine::SpritePtr Rasterise(const std::string& name, const Shape& shape) {
  // Every pixel starts white and opaque; the loop writes alpha only.
  std::vector<uint8_t> rgba(static_cast<size_t>(kSize * kSize * 4), 255);
  const float pixel = 2.0f / kSize;
  for (int row = 0; row < kSize; ++row)
    for (int col = 0; col < kSize; ++col) {
      // Samples pixel centres: column 0 gives x = -0.9896. Row 0 gives y = +0.9896, because rows
      // run down while the shapes have y up.
      const float x = (col + 0.5f) * pixel - 1.0f;
      const float y = 1.0f - (row + 0.5f) * pixel;
      // Fades over one pixel: on the outline coverage is 0.5 (alpha 127), half a pixel inside it
      // is 1, half a pixel outside 0.
      const float coverage = std::clamp(0.5f - shape(x, y) / pixel, 0.0f, 1.0f);
      rgba[static_cast<size_t>((row * kSize + col) * 4 + 3)] = static_cast<uint8_t>(coverage * 255);
    }
  return std::make_shared<engine::Sprite>("weapon:" + name, kSize, kSize, std::move(rgba));
}

}  // namespace

engine::SpritePtr WeaponIcon(std::string_view weaponName) {
  static std::map<std::string, engine::SpritePtr, std::less<>> cache;
  if (auto it = cache.find(weaponName); it != cache.end()) return it->second;
  engine::SpritePtr sprite;
  const auto& shapes = Shapes();
  if (auto it = shapes.find(weaponName); it != shapes.end()) {
    sprite = Rasterise(std::string(weaponName), it->second);
  } else if (!weaponName.empty()) {
    // Bombs and charges look like bombs; anything else shows its initial.
    const std::string name(weaponName);
    // The match is case-sensitive and may fall anywhere in the name. `at` throws if "Grenade" is
    // ever taken out of Shapes().
    if (name.find("Bomb") != std::string::npos || name.find("Charge") != std::string::npos)
      sprite = Rasterise(name, shapes.at("Grenade"));
    else
      sprite = engine::Sprites::Find("glyph:" + name.substr(0, 1));
    if (!sprite) sprite = engine::Sprites::Find("Ring");
  }
  // Stores null as well, so an empty name returns null each time and a failed lookup is not
  // repeated.
  cache.emplace(std::string(weaponName), sprite);
  return sprite;
}

}  // namespace Brakkon::ui
