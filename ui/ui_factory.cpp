/*
 * Builds interface elements with their components already set up, so that callers give just a
 * parent, a name, a place and content. MakeElement is the base for pieces of fixed size, and
 * MakePanel, MakeText and MakeIcon add one component to it; MakeButton builds on MakePanel.
 * MakeStretched serves children that follow their parent's size, such as a button's label.
 * MakeCanvas differs in that it equips an object the caller already has.
 */
#include "ui/ui_factory.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace Brakkon::ui {

engine::SceneObject* MakeCanvas(engine::SceneObject* owner, int sortingOrder) {
  owner->SetLayer(engine::kInterfaceLayer);
  // An existing RectTransform or Canvas is reused, so calling this again on the same owner updates
  // its settings without adding a second one.
  if (!owner->GetComponent<engine::RectTransform>()) owner->AddComponent<engine::RectTransform>();
  auto* canvas = owner->GetComponent<engine::Canvas>();
  if (!canvas) canvas = owner->AddComponent<engine::Canvas>();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = 1.0f;  // phones differ in width: keep the height
  canvas->sortingOrder = sortingOrder;
  return owner;
}

engine::SceneObject* MakeElement(engine::SceneObject& parent, const std::string& name,
                                 const Place& place) {
  engine::SceneObject* o = parent.GetEngine().CreateObject(name, &parent);
  o->SetLayer(engine::kInterfaceLayer);
  auto* rt = o->AddComponent<engine::RectTransform>();
  // With both anchors at one point, sizeDelta is the element's actual size and does not follow the
  // parent's.
  rt->anchorMin = rt->anchorMax = place.anchor;
  rt->pivot = place.pivot;
  rt->anchoredPosition = place.position;
  rt->sizeDelta = place.size;
  return o;
}

engine::SceneObject* MakeStretched(engine::SceneObject& parent, const std::string& name,
                                   float margin) {
  engine::SceneObject* o = parent.GetEngine().CreateObject(name, &parent);
  o->SetLayer(engine::kInterfaceLayer);
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->Stretch();
  // On stretched anchors sizeDelta is added to the parent's size: a margin of 6 gives -12, so a
  // 400 x 100 button gets a 388 x 88 label.
  rt->sizeDelta = {-2 * margin, -2 * margin};
  return o;
}

engine::Image* MakePanel(engine::SceneObject& parent, const std::string& name, const Place& place,
                         engine::Color colour) {
  auto* image = MakeElement(parent, name, place)->AddComponent<engine::Image>();
  image->color = colour;
  image->sprite = engine::Sprites::Find("RoundedRect");
  image->type = engine::Image::Type::Sliced;
  return image;
}

engine::Button* MakeButton(engine::SceneObject& parent, const std::string& name, const Place& place,
                           const std::string& label, engine::Color colour, float fontSize) {
  engine::Image* image = MakePanel(parent, name, place, colour);
  engine::SceneObject& o = image->GetSceneObject();
  auto* button = o.AddComponent<engine::Button>();
  // An empty label creates no child, so LabelOf returns nullptr for such a button.
  if (!label.empty()) {
    engine::SceneObject* text = MakeStretched(o, "Label", 6);
    auto* t = text->AddComponent<engine::Text>();
    t->text = label;
    t->fontSize = fontSize;
    t->color = kTextColour;
    t->alignment = engine::TextAnchor::MiddleCenter;
    // The label covers nearly the whole button, so it must let touches through to the image below.
    t->raycastTarget = false;
  }
  return button;
}

engine::Text* MakeText(engine::SceneObject& parent, const std::string& name, const Place& place,
                       const std::string& text, float fontSize, engine::TextAnchor alignment) {
  auto* t = MakeElement(parent, name, place)->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = kTextColour;
  t->alignment = alignment;
  t->raycastTarget = false;
  return t;
}

engine::Image* MakeIcon(engine::SceneObject& parent, const std::string& name, const Place& place,
                        engine::SpritePtr sprite, engine::Color colour) {
  auto* image = MakeElement(parent, name, place)->AddComponent<engine::Image>();
  image->sprite = std::move(sprite);
  image->color = colour;
  image->preserveAspect = true;
  image->raycastTarget = false;
  return image;
}

engine::Text* LabelOf(engine::SceneObject& button) {
  engine::SceneObject* label = button.Find("Label");
  return label ? label->GetComponent<engine::Text>() : nullptr;
}

}  // namespace Brakkon::ui
