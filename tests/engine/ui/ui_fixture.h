#pragma once
// A headless world with an interface: an event system and one canvas whose units are screen
// pixels (constant pixel size, 800 x 600 screen), so element rectangles read as pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/render/screen.h"
#include "engine/testing/test_world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::testing {

class UiFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  explicit UiFixture(bool loadFonts = false) {
    _savedWidth = Screen::Width();
    _savedHeight = Screen::Height();
    Screen::SetSize(kWidth, kHeight);
    ui = UiSystem::Install(world.GetEngine(), {.loadFonts = loadFonts});
    events = world.Spawn("EventSystem")->AddComponent<EventSystem>();
    canvasObject = world.Spawn("Canvas");
    canvasObject->SetLayer(kInterfaceLayer);
    canvasObject->AddComponent<RectTransform>();
    canvas = canvasObject->AddComponent<Canvas>();
    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  }
  ~UiFixture() override { Screen::SetSize(_savedWidth, _savedHeight); }

  /// An element on the interface layer whose rectangle is `px` (pixels from the lower-left of
  /// its parent), optionally with a raycast-target image.
  SceneObject* Element(const std::string& name, Rect px, SceneObject* parent = nullptr,
                       bool withImage = true) {
    SceneObject* o = world.Spawn(name, parent ? parent : canvasObject);
    o->SetLayer(kInterfaceLayer);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {px.x, px.y};
    rt->sizeDelta = {px.width, px.height};
    if (withImage) o->AddComponent<Image>();
    return o;
  }
  Button* MakeButton(const std::string& name, Rect px, SceneObject* parent = nullptr) {
    return Element(name, px, parent)->AddComponent<Button>();
  }
  /// The rule the game's input uses to ignore pointers over the interface: the mouse over an
  /// element, the first touch over one, or a selected object on the interface layer.
  bool PointerOverInterface() {
    const Input& in = world->GetInput();
    if (events->IsPointerOverGameObject()) return true;
    if (in.TouchCount() > 0 && events->IsPointerOverGameObject(in.GetTouch(0).fingerId))
      return true;
    SceneObject* selected = events->GetCurrentSelectedGameObject();
    return selected && selected->GetLayer() == kInterfaceLayer;
  }

  TestWorld world;
  UiSystem* ui = nullptr;
  EventSystem* events = nullptr;
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;

 private:
  int _savedWidth = 0;
  int _savedHeight = 0;
};

/// Records what reaches an element, in order ("down", "up", "click", "enter", "exit",
/// "begin", "drag", "end").
class Recorder : public Component,
                 public PointerDownReceiver,
                 public PointerUpReceiver,
                 public PointerClickReceiver,
                 public PointerEnterReceiver,
                 public PointerExitReceiver {
  BRAKKON_COMPONENT(Recorder)

 public:
  std::vector<std::string> log;
  void OnPointerDown(const PointerEvent&) override { log.push_back("down"); }
  void OnPointerUp(const PointerEvent&) override { log.push_back("up"); }
  void OnPointerClick(const PointerEvent&) override { log.push_back("click"); }
  void OnPointerEnter(const PointerEvent&) override { log.push_back("enter"); }
  void OnPointerExit(const PointerEvent&) override { log.push_back("exit"); }
};

}  // namespace engine::testing
