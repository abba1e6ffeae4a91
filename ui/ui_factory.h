#pragma once
// Small helpers that build interface elements in code: the HUD, the menus and the windows are
// laid out here rather than in content files, because their buttons follow the content (a
// button per weapon template, per room, per language). Every element is on the interface
// layer and named, so scripts find it by name.

#include <string>

#include "engine/math/vec.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace Brakkon::ui {

/// Where a rectangle sits in its parent: one anchor point (fractions), the pivot, the offset
/// from the anchor and the size, all in canvas units.
struct Place {
  engine::Vec2 anchor{0.5f, 0.5f};
  engine::Vec2 pivot{0.5f, 0.5f};
  engine::Vec2 position{0, 0};
  engine::Vec2 size{100, 100};
};

/// The HUD's palette.
inline constexpr engine::Color kPanelColour{0.08f, 0.09f, 0.12f, 0.82f};
inline constexpr engine::Color kButtonColour{0.16f, 0.18f, 0.24f, 0.92f};
inline constexpr engine::Color kSelectedColour{0.98f, 0.62f, 0.18f, 1.0f};
inline constexpr engine::Color kUnselectedColour{0.16f, 0.18f, 0.24f, 0.92f};
inline constexpr engine::Color kAccentColour{0.85f, 0.3f, 0.2f, 0.95f};
inline constexpr engine::Color kTextColour{1, 1, 1, 1};

/// A root canvas scaled from a 1920 x 1080 reference.
engine::SceneObject* MakeCanvas(engine::SceneObject* owner, int sortingOrder);
/// An element with a RectTransform at `place`.
engine::SceneObject* MakeElement(engine::SceneObject& parent, const std::string& name,
                                 const Place& place);
/// An element stretched over its parent, minus `margin` on every side.
engine::SceneObject* MakeStretched(engine::SceneObject& parent, const std::string& name,
                                   float margin = 0);
/// A rounded panel.
engine::Image* MakePanel(engine::SceneObject& parent, const std::string& name, const Place& place,
                         engine::Color colour = kPanelColour);
/// A rounded button with an optional label (its Text is on a child named "Label").
engine::Button* MakeButton(engine::SceneObject& parent, const std::string& name, const Place& place,
                           const std::string& label = {}, engine::Color colour = kButtonColour,
                           float fontSize = 30);
/// A text that lets touches through.
engine::Text* MakeText(engine::SceneObject& parent, const std::string& name, const Place& place,
                       const std::string& text, float fontSize,
                       engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);
/// A picture inside a button (touches go to the button).
engine::Image* MakeIcon(engine::SceneObject& parent, const std::string& name, const Place& place,
                        engine::SpritePtr sprite, engine::Color colour = kTextColour);
/// The label Text of a button made by MakeButton, or nullptr.
engine::Text* LabelOf(engine::SceneObject& button);

}  // namespace Brakkon::ui
