// Draws an interface over the 3D picture with OpenGL in an off-screen window (Mesa's software
// renderer), writes a screenshot and checks that known elements appear where they should.

#include <gtest/gtest.h>

#include "engine/testing/offscreen_display.h"

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/screenshot.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/gl_ui_backend.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_system.h"
#include "engine/window/window.h"
#include "tests/support/drawing_test_sanitizer_options.h"

namespace engine {
namespace {

// Lays out a heads-up display in 1280 x 720 reference pixels, renders it into a 640 x 360 window
// and reads colours back at positions found by halving. The fixture opens the display and gives
// the interface system its GL backend; Element builds the nodes under the canvas, and At reads one
// pixel of the copy that ReadPixels filled. That copy is shared state, so a new frame needs
// another ReadPixels before At can see it. The second half queues touches, one step per frame, and
// samples again.
struct Rgb {
  int r, g, b;
};

class UiPictureTest : public ::testing::Test {
 protected:
  // The GL context comes with the display, so the interface backend can only be created after it.
  // A failed ASSERT here returns at once and gtest then skips the test body, which may therefore
  // rely on both being there.
  void SetUp() override {
    testing::OffscreenDisplay display = testing::OpenOffscreenDisplay(engine, 640, 360);
    ASSERT_TRUE(display) << display.error;
    window = std::move(display.window);
    renderer = display.renderer;
    Screen::SetSize(window->Width(), window->Height());
    ui = UiSystem::Install(engine);
    std::string error;
    auto uiBackend = CreateGlUiBackend(error);
    ASSERT_TRUE(uiBackend) << error;
    ui->SetBackend(std::move(uiBackend));
  }

  // Both anchors are the same point, so size is the element's full size in reference pixels and
  // position is measured from that point of the parent. A colour with zero alpha adds no Image,
  // which leaves the object free for another graphic, such as the ammunition Text.
  SceneObject* Element(const char* name, SceneObject* parent, Vec2 anchor, Vec2 position, Vec2 size,
                       const Color& color, const char* sprite = nullptr) {
    SceneObject* o = engine.CreateObject(name, parent);
    o->SetLayer(kInterfaceLayer);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    if (color.a > 0) {
      auto* image = o->AddComponent<Image>();
      image->color = color;
      if (sprite) image->sprite = Sprites::Find(sprite);
      // A sprite with a border is drawn sliced, so its corners keep their size however large the
      // box is.
      if (image->sprite && image->sprite->Border().x > 0) {
        image->type = Image::Type::Sliced;
        image->pixelsPerUnitMultiplier = 2;  // reference pixels are half a screen pixel
      }
    }
    return o;
  }

  // Takes window pixels with y upward and flips it, because the first row of pixels is the top of
  // the picture: with height 360, y = 40 reads row 319. Positions outside are clamped to the edge.
  // Call it only after a successful ReadPixels; before that the size is 0 and pixels is empty.
  Rgb At(float x, float y) const {
    const int px = std::clamp(static_cast<int>(x), 0, width - 1);
    const int py = std::clamp(height - 1 - static_cast<int>(y), 0, height - 1);
    const uint8_t* p = &pixels[(static_cast<size_t>(py) * width + px) * 4];
    return {p[0], p[1], p[2]};
  }

  // The window (and its GL context) outlives the engine's drawing systems.
  std::unique_ptr<Window> window;
  Engine engine;
  RenderSystem* renderer = nullptr;
  UiSystem* ui = nullptr;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

TEST_F(UiPictureTest, HudDrawsOverTheScene) {
  SceneObject* cameraObject = engine.CreateObject("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<Camera>();
  cameraObject->GetTransform().SetPosition({0, 1, -6});
  SceneObject* cube = engine.CreateObject("Cube");
  cube->AddComponent<MeshFilter>()->sharedMesh = primitives::Cube();
  cube->AddComponent<MeshRenderer>();
  cube->GetTransform().SetPosition({0, 1, 0});
  cube->GetTransform().SetEulerAngles({20, 35, 0});
  engine.CreateObject("EventSystem")->AddComponent<EventSystem>();
  SceneObject* root = engine.CreateObject("Hud");
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {1280, 720};  // the window is half of that

  // Left panel with a column of buttons (units are reference pixels: twice the window's).
  SceneObject* panel = Element("Panel", root, {0, 0.5f}, {110, 0}, {200, 560},
                               {0.1f, 0.1f, 0.12f, 0.85f}, "RoundedRect");
  auto* column = panel->AddComponent<VerticalLayoutGroup>();
  column->padding = {20, 20, 20, 20};
  column->spacing = 20;
  column->childAlignment = TextAnchor::UpperCenter;
  const char* icons[] = {"ArrowLeft", "Play", "Pause", "Crosshair"};
  for (const char* icon : icons) {
    SceneObject* b =
        Element(icon, panel, {0, 0}, {0, 0}, {160, 110}, {0.85f, 0.2f, 0.15f, 1}, "RoundedRect");
    b->AddComponent<Button>();
    Element("Icon", b, {0.5f, 0.5f}, {0, 0}, {70, 70}, {1, 1, 1, 1}, icon);
  }

  // A flat red square to find in the picture: centre at (640 + 300, 360) reference pixels.
  Element("Marker", root, {0.5f, 0.5f}, {300, 0}, {100, 100}, {1, 0, 0, 1});

  // Volume slider along the bottom.
  SceneObject* sliderObject = Element("Volume", root, {0.5f, 0}, {100, 80}, {600, 40},
                                      {0.2f, 0.2f, 0.2f, 1}, "RoundedRect");
  SceneObject* fill = Element("Fill", sliderObject, {0, 0}, {0, 0}, {0, 0}, {0.2f, 0.8f, 0.3f, 1});
  // Replaces the point anchor and zero size given to Element, so the fill spans its parent before
  // the slider cuts it to the value.
  fill->GetComponent<RectTransform>()->Stretch();
  SceneObject* handle =
      Element("Handle", sliderObject, {0, 0.5f}, {0, 0}, {50, 50}, {1, 1, 1, 1}, "Circle");
  auto* slider = sliderObject->AddComponent<Slider>();
  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->handleRect = handle->GetComponent<RectTransform>();
  // The track spans 220 to 520 in window pixels, so 0.65 puts the handle at 220 + 0.65 * 300 =
  // 415, where the drag below takes hold of it.
  slider->SetValue(0.65f);

  // Reload ring, two thirds full, and a check-mark toggle.
  SceneObject* reload =
      Element("Reload", root, {1, 0}, {-120, 120}, {140, 140}, {1, 0.8f, 0.1f, 1}, "Ring");
  Image* ring = reload->GetComponent<Image>();
  ring->type = Image::Type::Filled;
  ring->fillMethod = Image::FillMethod::Radial360;
  ring->fillOrigin = 2;
  ring->SetFillAmount(0.66f);
  SceneObject* box =
      Element("Mute", root, {1, 0}, {-300, 120}, {80, 80}, {0.9f, 0.9f, 0.9f, 1}, "RoundedRect");
  SceneObject* check =
      Element("Check", box, {0.5f, 0.5f}, {0, 0}, {60, 60}, {0.1f, 0.6f, 0.1f, 1}, "Check");
  auto* toggle = box->AddComponent<Toggle>();
  toggle->graphic = check->GetComponent<Image>();
  toggle->SetIsOn(true);

  // Ammunition counter, upper right.
  SceneObject* ammo = Element("Ammo", root, {1, 1}, {-200, -60}, {360, 80}, Color::Clear());
  auto* text = ammo->AddComponent<Text>();
  text->text = "12 / ∞";
  text->fontSize = 64;
  text->color = {1, 0.95f, 0.2f, 1};
  text->alignment = TextAnchor::MiddleRight;

  Element("Reticle", root, {0.5f, 0.5f}, {0, 0}, {90, 90}, {1, 1, 1, 0.9f}, "Crosshair");

  engine.Frame(1.0 / 60);
  std::string error;
  const std::string path = "ui_picture.png";
  ASSERT_TRUE(SaveScreenshot(renderer->Backend(), path, error)) << error;
  ASSERT_TRUE(renderer->Backend().ReadPixels(width, height, pixels, error)) << error;
  ASSERT_EQ(width, 640);

  // Reference (940, 360) halves to (470, 180). The square is 50 window pixels wide, so the sample
  // lies 25 pixels from its edges.
  const Rgb marker = At(320 + 150, 180);
  EXPECT_GT(marker.r, 240);
  EXPECT_LT(marker.g, 20);
  const Rgb sky = At(400, 300);
  EXPECT_LT(sky.r, sky.b) << "background stays the scene's clear colour";
  // The column stacks downward from 620, the panel's top edge less its padding, so the second
  // button ends at 380 and the third starts at 360. Row 180 falls in that gap, where the dark
  // panel shows instead of a red button.
  const Rgb panelDark = At(15, 180);
  EXPECT_LT(panelDark.r, 60);
  // Slider fill (green) left of the handle, track (grey) right of it.
  const Rgb filled = At(320 + 50 - 140, 40);
  EXPECT_GT(filled.g, filled.r + 60);
  const Rgb track = At(320 + 50 + 140, 40);
  EXPECT_LT(std::abs(track.g - track.r), 20);
  // The yellow ammunition text is somewhere in its box.
  int yellow = 0;
  for (int x = 440; x < 630; ++x)
    for (int y = 300; y < 345; ++y) {
      const Rgb p = At(static_cast<float>(x), static_cast<float>(y));
      if (p.r > 200 && p.g > 180 && p.b < 120) ++yellow;
    }
  EXPECT_GT(yellow, 100);
  std::printf("picture written to %s\n", path.c_str());

  // Played like a player: tap the mute toggle off, then drag the volume slider down.
  auto greenIn = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y) {
        const Rgb p = At(static_cast<float>(x), static_cast<float>(y));
        if (p.g > p.r + 60 && p.g > p.b + 60) ++n;
      }
    return n;
  };
  // The toggle's 40 pixel box is centred on (490, 60). The slider's track reaches into its lower
  // part, but the green fill ends at 415 and the track is grey, so only the check mark is green
  // here.
  const int checkBefore = greenIn(470, 40, 510, 80);
  EXPECT_GT(checkBefore, 50);
  Input& input = engine.GetInput();
  // Press and release get a frame each, so the interface sees them as separate steps.
  input.QueueTouchDown(0, {490, 60});
  engine.Frame(1.0 / 60);
  input.QueueTouchUp(0, {490, 60});
  engine.Frame(1.0 / 60);
  input.QueueTouchDown(1, {415, 40});  // on the handle
  engine.Frame(1.0 / 60);
  input.QueueTouchMove(1, {260, 45});
  engine.Frame(1.0 / 60);
  input.QueueTouchUp(1, {260, 45});
  engine.Frame(1.0 / 60);
  EXPECT_FALSE(toggle->IsOn());
  // (260 - 220) / 300 gives 0.133; the tolerance equals 3 pixels of travel.
  EXPECT_NEAR(slider->GetValue(), 40.0f / 300, 0.01f);
  ASSERT_TRUE(SaveScreenshot(renderer->Backend(), "ui_picture_after.png", error)) << error;
  ASSERT_TRUE(renderer->Backend().ReadPixels(width, height, pixels, error)) << error;
  EXPECT_EQ(greenIn(470, 40, 510, 80), 0) << "the check mark is gone";
  // x = 320 lay inside the fill at 0.65 but is past its new end at 260.
  const Rgb nowTrack = At(320, 40);
  EXPECT_LT(std::abs(nowTrack.g - nowTrack.r), 20) << "the fill shrank with the value";
}

}  // namespace
}  // namespace engine
