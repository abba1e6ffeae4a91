// A steady interface frame must not allocate: this binary counts every global allocation.

#include <gtest/gtest.h>

#include "engine/testing/allocation_counter.h"

#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {

namespace {

class UiFrameAllocationTest : public UiFixture {
 protected:
  UiFrameAllocationTest() : UiFixture(true) {}
};

TEST_F(UiFrameAllocationTest, HudFrameWithPointersAllocatesNothing) {
  SceneObject* panel = Element("Panel", {0, 0, 300, 600});
  panel->AddComponent<CanvasGroup>()->alpha = 0.8f;
  for (int i = 0; i < 8; ++i) {
    Button* b = MakeButton("Button" + std::to_string(i), {20, 20 + 70.0f * i, 260, 60}, panel);
    b->GetComponent<Image>()->sprite = Sprites::Find("RoundedRect");
    b->GetComponent<Image>()->type = Image::Type::Sliced;
    Element("Icon", {10, 10, 40, 40}, &b->GetSceneObject())->GetComponent<Image>()->sprite =
        Sprites::Find("Play");
  }
  SceneObject* sliderObject = Element("Slider", {350, 50, 400, 40});
  auto* slider = sliderObject->AddComponent<Slider>();
  float heard = 0;
  slider->onValueChanged.Subscribe([&](float v) { heard = v; });
  Image* reload = Element("Reload", {600, 400, 100, 100})->GetComponent<Image>();
  reload->type = Image::Type::Filled;
  reload->fillMethod = Image::FillMethod::Radial360;
  auto* ammo = Element("Ammo", {400, 500, 300, 60}, nullptr, false)->AddComponent<Text>();
  ammo->text = "12 / ∞";
  ammo->fontSize = 32;

  // Warm up: buffers reach their size, glyphs are packed, the finger is down on the slider.
  world.Press({400, 70}, true);
  world.Move({420, 300});
  for (int i = 0; i < 10; ++i) {
    world.Move({400.0f + i, 70}, true);
    world.Step();
  }
  const size_t before = AllocationCount();
  for (int i = 0; i < 60; ++i) {
    world.Move({410.0f + (i % 20) * 10, 70}, true);  // drags the slider to and fro
    world.Move({420.0f + (i % 5), 300});             // the mouse hovers over the panel
    reload->SetFillAmount((i % 30) / 30.0f);
    world.Step();
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
  EXPECT_GT(heard, 0);
  EXPECT_TRUE(events->IsPointerDragging(0));
}

}  // namespace
}  // namespace engine::testing
