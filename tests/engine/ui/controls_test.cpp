/*
 * Drives buttons, toggles and sliders through simulated pointers and through their setters, then
 * checks value, tint and notifications. The fixtures build a control on the shared canvas and
 * subscribe a recorder to its event, and the world is stepped so that the control can start. A
 * press, move or release needs a Step before its effect is checked, whereas a Tap is checked
 * straight away. Slider arithmetic is covered separately by a table of cases that uses no pointer
 * at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// ---- Buttons ----

class UiButtonTest : public UiFixture {
 protected:
  UiButtonTest() {
    button = MakeButton("Button", {100, 100, 200, 100});
    // Subscribed before any test adds its own listener, so this counter comes first in the
    // button's list.
    button->onClick.Subscribe([this] { ++clicks; });
    world.Step();
  }
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(UiButtonTest, ClickRaisesOnClickForEveryListenerInOrder) {
  std::vector<int> order;
  button->onClick.Subscribe([&] { order.push_back(1); });
  button->onClick.Subscribe([&] { order.push_back(2); });
  world.Tap({150, 150}, true);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(UiButtonTest, NonInteractableButtonIgnoresClicksAndPresses) {
  button->interactable = false;
  world.Tap({150, 150}, true);
  // Press() is the route from code rather than from a pointer; both have to respect interactable,
  // and the later call shows that the button works again once it is set back.
  button->Press();
  EXPECT_EQ(clicks, 0);
  button->interactable = true;
  button->Press();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiButtonTest, DisabledButtonComponentTakesNoClicks) {
  button->SetEnabled(false);
  world.Tap({150, 150}, true);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiButtonTest, ColourTintFollowsTheState) {
  Image* image = button->GetComponent<Image>();
  // Tints are read after a Step because the button applies its state while the world runs, not
  // when a field is assigned.
  world.Step();
  EXPECT_EQ(image->GetTint(), button->colors.normalColor);
  world.Press({150, 150}, true);
  world.Step();
  EXPECT_EQ(image->GetTint(), button->colors.pressedColor);
  world.Release({150, 150}, true);
  world.Step();
  // The press also selected the button and the lifted finger no longer hovers, so the tint settles
  // on selected instead of returning to normal.
  EXPECT_EQ(image->GetTint(), button->colors.selectedColor);
  button->interactable = false;
  world.Step();
  EXPECT_EQ(image->GetTint(), button->colors.disabledColor);
}

// ---- Toggles ----

class UiToggleTest : public UiFixture {
 protected:
  Toggle* MakeToggle(const std::string& name, Rect px, ToggleGroup* group = nullptr) {
    SceneObject* o = Element(name, px);
    SceneObject* check = Element(name + "Check", {10, 10, 20, 20}, o);
    auto* t = o->AddComponent<Toggle>();
    t->graphic = check->GetComponent<Image>();
    t->SetGroup(group);
    // Subscribed after SetGroup, so nothing raised by joining the group is recorded. The name is
    // captured by value because the listener outlives this call.
    t->onValueChanged.Subscribe([this, name](bool on) { changes.push_back({name, on}); });
    return t;
  }
  std::vector<std::pair<std::string, bool>> changes;
};

TEST_F(UiToggleTest, ClickFlipsItAndNotifiesEachChange) {
  Toggle* t = MakeToggle("Sound", {100, 100, 100, 100});
  world.Step();
  // The check mark is a separate graphic whose enabled flag mirrors the toggle, so it is tested
  // alongside IsOn.
  Graphic* check = t->graphic.Get();
  EXPECT_FALSE(t->IsOn());
  EXPECT_FALSE(check->IsEnabled());
  world.Tap({150, 150}, true);
  EXPECT_TRUE(t->IsOn());
  EXPECT_TRUE(check->IsEnabled());
  world.Tap({150, 150}, true);
  EXPECT_FALSE(t->IsOn());
  using C = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(changes, (C{{"Sound", true}, {"Sound", false}}));
}

TEST_F(UiToggleTest, SettingTheSameValueOrWithoutNotifyRaisesNothing) {
  Toggle* t = MakeToggle("Sound", {100, 100, 100, 100});
  // A new toggle is off, so this is no change. The silent switch on below then makes SetIsOn(true)
  // a repeat as well, leaving the final switch off as the single notification.
  t->SetIsOn(false);
  t->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(t->IsOn());
  EXPECT_TRUE(t->graphic->IsEnabled());
  t->SetIsOn(true);
  EXPECT_TRUE(changes.empty());
  t->SetIsOn(false);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(UiToggleTest, NonInteractableToggleIgnoresClicks) {
  Toggle* t = MakeToggle("Sound", {100, 100, 100, 100});
  t->interactable = false;
  world.Tap({150, 150}, true);
  EXPECT_FALSE(t->IsOn());
  EXPECT_TRUE(changes.empty());
}

TEST_F(UiToggleTest, GroupKeepsOneOnAndTellsTheOneSwitchedOff) {
  auto* group = world.Spawn("Group", canvasObject)->AddComponent<ToggleGroup>();
  Toggle* a = MakeToggle("A", {0, 0, 100, 100}, group);
  Toggle* b = MakeToggle("B", {200, 0, 100, 100}, group);
  world.Step();  // the group starts and switches its first toggle on
  EXPECT_TRUE(a->IsOn());
  EXPECT_FALSE(b->IsOn());
  // Drops whatever the group's start raised, so that the next comparison holds the tap's changes
  // alone.
  changes.clear();

  world.Tap({250, 50}, true);
  EXPECT_FALSE(a->IsOn());
  EXPECT_TRUE(b->IsOn());
  using C = std::vector<std::pair<std::string, bool>>;
  // The order matters: A is told it went off before B reports that it is on, so a listener to B
  // already finds A off.
  EXPECT_EQ(changes, (C{{"A", false}, {"B", true}}));

  changes.clear();
  world.Tap({250, 50}, true);  // the last one on cannot be clicked off
  EXPECT_TRUE(b->IsOn());
  EXPECT_TRUE(changes.empty());

  // With this set, the same tap that was refused above leaves the group with no toggle on.
  group->allowSwitchOff = true;
  world.Tap({250, 50}, true);
  EXPECT_FALSE(b->IsOn());
  EXPECT_FALSE(group->AnyTogglesOn());
}

// ---- Sliders ----

struct SliderCase {
  const char* name;
  float min, max;
  bool whole;
  float set;
  float expected;
  bool notified;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const SliderCase& c, std::ostream* os) {
  *os << c.name;
}

class UiSliderValueTest : public UiFixture, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(UiSliderValueTest, ValueIsClampedRoundedAndNotifiedOnChange) {
  const SliderCase& c = GetParam();
  SceneObject* o = Element("Slider", {100, 100, 400, 40});
  auto* s = o->AddComponent<Slider>();
  s->SetMinValue(c.min);
  s->SetMaxValue(c.max);
  s->SetWholeNumbers(c.whole);
  // Gives a known starting value before the listener exists. In BelowMin the value starts at 2,
  // and setting -1 clamps to 2 again, so nothing may be raised.
  s->SetValueWithoutNotify(c.min);
  std::vector<float> seen;
  s->onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
  s->SetValue(c.set);
  EXPECT_FLOAT_EQ(s->GetValue(), c.expected);
  if (c.notified) {
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0], c.expected);
  } else {
    EXPECT_TRUE(seen.empty());
  }
}

// Clamping and rounding both apply: 12.7 in a whole-number range of 0 to 10 ends at 10.
// Not-a-number leaves the value at 0 without a notification, and a range given as 1 to 0 still
// accepts 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiSliderValueTest,
    ::testing::Values(SliderCase{"InRange", 0, 1, false, 0.25f, 0.25f, true},
                      SliderCase{"AboveMax", 0, 1, false, 3, 1, true},
                      SliderCase{"BelowMin", 2, 5, false, -1, 2, false},
                      SliderCase{"WholeRoundsDown", 0, 10, true, 3.4f, 3, true},
                      SliderCase{"WholeRoundsUp", 0, 10, true, 3.6f, 4, true},
                      SliderCase{"WholeClamped", 0, 10, true, 12.7f, 10, true},
                      SliderCase{"SameValue", 0, 1, false, 0, 0, false},
                      SliderCase{"NotANumber", 0, 1, false, std::numeric_limits<float>::quiet_NaN(),
                                 0, false},
                      SliderCase{"RangeGivenBackwards", 1, 0, false, 0.5f, 0.5f, true}),
    [](const auto& p) { return std::string(p.param.name); });

class UiSliderTest : public UiFixture {
 protected:
  UiSliderTest() {
    SceneObject* o = Element("Slider", {100, 100, 400, 40});
    slider = o->AddComponent<Slider>();
    slider->onValueChanged.Subscribe([this](float v) { seen.push_back(v); });
    world.Step();
  }
  Slider* slider = nullptr;
  std::vector<float> seen;
};

TEST_F(UiSliderTest, PressAndDragSetTheValueAlongTheSlider) {
  // The slider spans x 100 to 500, so x 200 gives (200 - 100) / 400 = 0.25. Only x counts here,
  // which is why the later moves may change y freely.
  world.Press({200, 120}, true);  // a quarter along
  world.Step();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
  world.Move({400, 110}, true);
  world.Step();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.75f);
  world.Move({700, 110}, true);  // past the end
  world.Step();
  EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
  world.Release({700, 110}, true);
  world.Step();
  // One entry for each distinct value: the release at the same place adds none.
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.75f, 1.0f}));
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), &slider->GetSceneObject());
}

TEST_F(UiSliderTest, WholeNumbersAndDirectionApplyToDrags) {
  slider->SetMaxValue(10);
  slider->SetWholeNumbers(true);
  slider->direction = Slider::Direction::RightToLeft;
  // Three quarters of 10 is 7.5, which whole numbers round up to 8.
  world.Press({200, 120}, true);  // a quarter from the left: three quarters from the start
  world.Step();
  EXPECT_FLOAT_EQ(slider->GetValue(), 8.0f);
}

TEST_F(UiSliderTest, NonInteractableSliderIgnoresPointers) {
  // Nothing may move even though the press lands inside the slider and is followed by a drag.
  slider->interactable = false;
  world.Press({300, 120}, true);
  world.Step();
  world.Move({400, 120}, true);
  world.Step();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
  EXPECT_TRUE(seen.empty());
}

TEST_F(UiSliderTest, NarrowingTheRangeReclampsAndNotifies) {
  slider->SetMaxValue(10);
  slider->SetValue(8);
  seen.clear();
  // The value 8 no longer fits, so lowering the maximum itself pulls it to 5 and reports it,
  // without a call to SetValue.
  slider->SetMaxValue(5);
  EXPECT_FLOAT_EQ(slider->GetValue(), 5);
  EXPECT_EQ(seen, (std::vector<float>{5}));
  EXPECT_FLOAT_EQ(slider->GetNormalizedValue(), 1.0f);
}

TEST_F(UiSliderTest, FillAndHandleFollowTheValue) {
  SceneObject* area = Element("Fill Area", {0, 0, 400, 40}, &slider->GetSceneObject(), false);
  SceneObject* fill = Element("Fill", {0, 0, 0, 0}, area);
  SceneObject* handle = Element("Handle", {0, 0, 20, 40}, area);
  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->handleRect = handle->GetComponent<RectTransform>();
  // The fill has no size of its own, so its width comes from its anchors alone. At 0.5 it covers
  // half of the 400-wide area, 200 pixels from x 100, and the handle's left edge lands at 100 +
  // 200 = 300.
  fill->GetComponent<RectTransform>()->anchorMax = {0, 1};
  slider->SetValue(0.5f);
  world.Step();
  const Rect f = fill->GetComponent<RectTransform>()->GetWorldRect();
  EXPECT_FLOAT_EQ(f.x, 100);
  EXPECT_FLOAT_EQ(f.width, 200);
  const Rect h = handle->GetComponent<RectTransform>()->GetWorldRect();
  EXPECT_FLOAT_EQ(h.x, 300);
}

}  // namespace
}  // namespace engine::testing
