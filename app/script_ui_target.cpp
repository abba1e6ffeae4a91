/*
 * Finds interface elements by name so that scripts can aim at them, and adds the "drag" and
 * "screenshot" steps. Lookups bring the canvas layout up to date first, then search the root
 * canvases and use the world rectangle of the element found. A drag becomes a press at the spot on
 * the slider that stands for the wanted value, with the release left to the runner's next frame.
 */
#include "app/script_ui_target.h"

#include <vector>

#include "app/script.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/window/window_system.h"

namespace Brakkon::app {

namespace {

// Returns null when no engine exists or nothing matches. Elements without a layout are passed
// over, since they have no usable rectangle; among equal names in one canvas the first in the
// component list wins.
engine::SceneObject* FindElement(std::string_view name) {
  if (!engine::Engine::Exists()) return nullptr;
  std::vector<engine::Canvas*> canvases;
  engine::Canvas::RootCanvases(engine::Engine::Get(), canvases);
  // Topmost canvas first: its element is the one a finger would reach.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    std::vector<engine::RectTransform*> rects;
    (*it)->GetSceneObject().GetComponentsInChildren(rects);
    for (engine::RectTransform* rect : rects)
      if (rect->GetSceneObject().GetName() == name && rect->HasLayout())
        return &rect->GetSceneObject();
  }
  return nullptr;
}

}  // namespace

std::optional<engine::Vec2> UiElementCentre(std::string_view name) {
  // Without this, an element created or moved earlier in the frame could be missed or measured at
  // its old place.
  engine::Canvas::ForceUpdateCanvases();
  engine::SceneObject* element = FindElement(name);
  if (!element) return std::nullopt;
  // The component is there without a test, because FindElement reached the object through its
  // RectTransform.
  const engine::Rect r = element->GetComponent<engine::RectTransform>()->GetWorldRect();
  return engine::Vec2{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

void AddUiScriptSteps(ScriptRunner& runner) {
  runner.AddKind(
      "drag", {[](const engine::ContentNode& step) -> std::string {
                 if (!step.Find("ui").IsString()) return "needs \"ui\", the name of a slider";
                 if (!step.Find("value").AsNumber())
                   return "needs \"value\", the slider's new value";
                 return {};
               },
               [](ScriptRunner& r, const engine::ContentNode& step) {
                 const std::string name = *step.Find("ui").AsString();
                 engine::Canvas::ForceUpdateCanvases();
                 engine::SceneObject* element = FindElement(name);
                 // Only the first element of that name is tried: if it carries no slider, the step
                 // is logged and skipped.
                 auto* slider = element ? element->GetComponent<engine::Slider>() : nullptr;
                 if (!slider) {
                   engine::Log::Error("drag: no slider named '" + name + "' on screen");
                   return;
                 }
                 const float value = static_cast<float>(*step.Find("value").AsNumber());
                 const float range = slider->GetMaxValue() - slider->GetMinValue();
                 // Turns the value into a share of the slider's range: with limits -10 and 10, the
                 // value 5 gives 15 / 20 = 0.75, so on a rectangle starting at x 100 and 200 wide
                 // the press lands at x 250. Equal limits would divide by zero, so they give 0,
                 // the left edge.
                 const float fraction = range > 0 ? (value - slider->GetMinValue()) / range : 0;
                 const engine::Rect rect =
                     element->GetComponent<engine::RectTransform>()->GetWorldRect();
                 const engine::Vec2 at{rect.x + rect.width * fraction, rect.y + rect.height * 0.5f};
                 r.GetEngine().GetInput().QueueMouseButton(0, true, at);
                 r.ReleaseNextFrame(at);
               },
               true});
  runner.AddKind("screenshot",
                 {[](const engine::ContentNode& step) -> std::string {
                    return step.Find("file").IsString() ? "" : "needs \"file\", a PNG path";
                  },
                  [](ScriptRunner& r, const engine::ContentNode& step) {
                    // The window system is absent in a headless run; the step then only warns, so
                    // one script can serve both kinds of run.
                    auto* window = r.GetEngine().GetSystem<engine::WindowSystem>();
                    if (!window) {
                      engine::Log::Warning("screenshot: no window in a headless run; skipped");
                      return;
                    }
                    window->RequestScreenshot(*step.Find("file").AsString());
                  }});
}

}  // namespace Brakkon::app
