/*
 * Checks how interface elements get their screen rectangles, from canvas scale through anchors and
 * pivots to layout groups. Tests set fields on elements the fixture creates, step the world so
 * that layout runs, then compare the resulting world rectangles or Transform positions. Two tests
 * do without that step: one asks the canvas for its scale directly, the other reads what a
 * component saw while being instantiated. Rectangles are given as x, y, width, height in pixels
 * with y growing upwards, so the top of a 600-pixel screen is y = 600.
 */
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/ui/layout_group.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

class UiLayoutTest : public UiFixture {
 protected:
  RectTransform* Rt(SceneObject* o) { return o->GetComponent<RectTransform>(); }
  // Compares field by field with a small tolerance, so a failure shows which edge or size is off;
  // `what` tells apart several checks in one test.
  void ExpectRect(const Rect& actual, const Rect& expected, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
  }
};

// `match` weighs the width ratio (0) against the height ratio (1), and the blend is geometric. For
// 3840x1080 against 1920x1080 the ratios are 2 and 1, so a match of 0.5 gives sqrt(2), not the
// average 1.5.
struct ScaleCase {
  int width, height;
  float match;
  float expected;
};

TEST_F(UiLayoutTest, CanvasScalesWithTheScreenFromItsReferenceResolution) {
  canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = {1920, 1080};
  const ScaleCase cases[] = {
      {1920, 1080, 0, 1},
      {960, 540, 0, 0.5f},
      {3840, 1080, 0, 2},
      {3840, 1080, 1, 1},
      {3840, 1080, 0.5f, std::sqrt(2.0f)},
      {1920, 2160, 1, 2},
      {800, 600, 0, 800.0f / 1920},
  };
  for (const ScaleCase& c : cases) {
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->ComputeScale(c.width, c.height), c.expected, 1e-4f)
        << c.width << "x" << c.height << " match " << c.match;
  }
  // In this mode the screen size passed in plays no part; the scale is the factor itself.
  canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  canvas->scaleFactor = 2;
  EXPECT_FLOAT_EQ(canvas->ComputeScale(100, 100), 2);
  canvas->scaleFactor = 0;  // a broken value falls back to 1
  EXPECT_FLOAT_EQ(canvas->ComputeScale(100, 100), 1);
}

TEST_F(UiLayoutTest, ElementKeepsItsPlaceInReferenceUnitsOnAnotherScreen) {
  canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = {1600, 1200};  // twice the 800 x 600 screen
  SceneObject* corner = Element("Corner", {0, 0, 0, 0});
  RectTransform* rt = Rt(corner);
  rt->anchorMin = rt->anchorMax = {1, 1};  // upper-right corner
  rt->pivot = {1, 1};
  rt->sizeDelta = {200, 100};
  rt->anchoredPosition = {-20, -40};
  world.Step();
  EXPECT_FLOAT_EQ(canvas->GetScale(), 0.5f);
  // At scale 0.5 the offset (-20, -40) becomes (-10, -20) pixels and the size 100 x 50. The pivot
  // is the upper-right corner, so the lower-left one is found by subtracting both from (800, 600),
  // giving (690, 530).
  ExpectRect(rt->GetWorldRect(), {800 - 10 - 100, 600 - 20 - 50, 100, 50});
}

TEST_F(UiLayoutTest, AnchorsPivotAndSizeDeltaPlaceTheRectangle) {
  // The size is the span between the anchors plus sizeDelta, and the pivot decides which point of
  // the rectangle sits at the offset. In the fifth case the anchors span the parent's top edge,
  // 400 wide and 0 high at y = 300; sizeDelta adds 30 of height, and a pivot y of 1 makes it hang
  // down to y = 270.
  struct Case {
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect expected;  // pixels, parent 400 x 200 at (100, 100)
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {250, 175, 100, 50}},
      {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {110, 120, 100, 50}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 100, 400, 200}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {110, 105, 380, 190}},
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {100, 270, 400, 30}},
      {{1, 0}, {1, 0}, {1, 0}, {50, 50}, {-5, 5}, {445, 105, 50, 50}},
  };
  SceneObject* parent = Element("Parent", {100, 100, 400, 200});
  SceneObject* child = Element("Child", {0, 0, 0, 0}, parent);
  for (const Case& c : cases) {
    // One child serves all cases, so every field is assigned on each pass and nothing carries over
    // from the case before.
    RectTransform* rt = Rt(child);
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->sizeDelta = c.sizeDelta;
    rt->anchoredPosition = c.anchoredPosition;
    world.Step();
    ExpectRect(rt->GetWorldRect(), c.expected);
  }
}

TEST_F(UiLayoutTest, TransformPositionIsThePivotInScreenPixelsBothWays) {
  SceneObject* reticle = Element("Reticle", {300, 200, 40, 40});
  RectTransform* rt = Rt(reticle);
  // The fixture puts the pivot at the lower-left corner; with a centred one, (320, 220) is the
  // middle of the same 40 x 40 square at (300, 200).
  rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = {320, 220};
  world.Step();
  EXPECT_EQ(reticle->GetTransform().GetPosition(), (Vec3{320, 220, 0}));

  // Game code moves the Transform in pixels: the rectangle follows at the next layout.
  reticle->GetTransform().SetPosition({500, 100, 0});
  world.Step();
  EXPECT_EQ(rt->anchoredPosition, (Vec2{500, 100}));
  ExpectRect(rt->GetWorldRect(), {480, 80, 40, 40});

  // Setting the anchored position moves the Transform at once.
  rt->SetAnchoredPosition({50, 60});
  // Read before any step, to show that the setter itself writes the Transform. The check after the
  // step shows that layout keeps this value rather than going back to (500, 100).
  EXPECT_EQ(reticle->GetTransform().GetPosition(), (Vec3{50, 60, 0}));
  world.Step();
  EXPECT_EQ(reticle->GetTransform().GetPosition(), (Vec3{50, 60, 0}));
}

// Remembers where its object was when it woke up.
class StartPosition : public Component {
  BRAKKON_COMPONENT(StartPosition)

 public:
  Vec3 atAwake;
  void Awake() override { atAwake = GetTransform().GetPosition(); }
};

TEST_F(UiLayoutTest, ElementsMadeFromContentReadPixelPositionsInTheirAwake) {
  RegisterUiComponents();
  ComponentTypes::Register<StartPosition>();
  SceneObject* hud = world->CreateTemplate("Hud");
  hud->AddComponent<RectTransform>();
  hud->AddComponent<Canvas>()->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  SceneObject* stick = world->CreateObject("Stick", hud);
  RectTransform* rt = stick->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->anchoredPosition = {150, 120};
  stick->AddComponent<StartPosition>();
  // The world is not stepped before the check, so the pixel position has to be in place by the
  // time Awake runs during instantiation.
  SceneObject* copy = world->Instantiate(*hud);
  EXPECT_EQ(copy->Find("Stick")->GetComponent<StartPosition>()->atAwake, (Vec3{150, 120, 0}));
}

TEST_F(UiLayoutTest, ScaledCanvasStillPutsTransformsInPixels) {
  canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  canvas->scaleFactor = 2;
  SceneObject* e = Element("E", {10, 20, 30, 40});
  world.Step();
  EXPECT_EQ(e->GetTransform().GetPosition(), (Vec3{20, 40, 0}));
  ExpectRect(Rt(e)->GetWorldRect(), {20, 40, 60, 80});
  // The pointer is also given in screen pixels; (25, 45) lies inside the scaled rectangle, which
  // spans 20 to 80 by 40 to 120.
  world.Move({25, 45});
  world.Step();
  EXPECT_EQ(events->GetPointerTarget(-1), e);
}

TEST_F(UiLayoutTest, ScreenResizeReflowsStretchedElements) {
  SceneObject* bar = Element("Bar", {0, 0, 0, 0});
  Rt(bar)->anchorMin = {0, 1};
  Rt(bar)->anchorMax = {1, 1};
  Rt(bar)->pivot = {0.5f, 1};
  Rt(bar)->sizeDelta = {0, 50};
  world.Step();
  ExpectRect(Rt(bar)->GetWorldRect(), {0, 550, 800, 50});
  // The bar stays 50 high and attached to the top edge, so y goes from 600 - 50 to 768 - 50. The
  // fixture's destructor restores the earlier screen size for later tests.
  Screen::SetSize(1024, 768);
  world.Step();
  ExpectRect(Rt(bar)->GetWorldRect(), {0, 718, 1024, 50});
}

TEST_F(UiLayoutTest, HorizontalGroupPlacesChildrenWithPaddingSpacingAndAlignment) {
  SceneObject* row = Element("Row", {0, 0, 500, 100}, nullptr, false);
  auto* group = row->AddComponent<HorizontalLayoutGroup>();
  group->padding = {10, 10, 5, 5};
  group->spacing = 20;
  SceneObject* a = Element("A", {0, 0, 100, 50}, row);
  SceneObject* b = Element("B", {0, 0, 60, 90}, row);
  SceneObject* hidden = Element("Hidden", {0, 0, 500, 50}, row);
  hidden->SetActive(false);  // inactive children take no space

  // Padding leaves 480 x 90 and the content is 100 + 20 + 60 = 180 wide, so 300 is spare: centring
  // starts a at 10 + 150 = 160, right alignment at 310. b fills the full height, so only a moves
  // vertically.
  struct Case {
    TextAnchor alignment;
    Rect a, b;
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, {10, 45, 100, 50}, {130, 5, 60, 90}},
      {TextAnchor::MiddleCenter, {160, 25, 100, 50}, {280, 5, 60, 90}},
      {TextAnchor::LowerRight, {310, 5, 100, 50}, {430, 5, 60, 90}},
  };
  for (const Case& c : cases) {
    group->childAlignment = c.alignment;
    world.Step();
    ExpectRect(Rt(a)->GetWorldRect(), c.a, "a");
    ExpectRect(Rt(b)->GetWorldRect(), c.b, "b");
  }
  group->childAlignment = TextAnchor::UpperLeft;
  // With its sizes controlled, each child gets an equal share instead of its own size: (480 - 20)
  // / 2 = 230 wide and the full 90 high.
  group->childControlWidth = group->childControlHeight = true;
  world.Step();
  ExpectRect(Rt(a)->GetWorldRect(), {10, 5, 230, 90}, "controlled a");
  ExpectRect(Rt(b)->GetWorldRect(), {260, 5, 230, 90}, "controlled b");
}

TEST_F(UiLayoutTest, VerticalGroupStacksChildrenDownwards) {
  SceneObject* column = Element("Column", {100, 100, 200, 300}, nullptr, false);
  auto* group = column->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->childAlignment = TextAnchor::UpperCenter;
  SceneObject* a = Element("A", {0, 0, 100, 50}, column);
  SceneObject* b = Element("B", {0, 0, 200, 40}, column);
  world.Step();
  // Stacking starts at the column's top, y = 400: a takes 350 to 400, then after the gap of 10 b
  // takes 300 to 340. The narrower a is centred at 100 + (200 - 100) / 2 = 150.
  ExpectRect(Rt(a)->GetWorldRect(), {150, 350, 100, 50});
  ExpectRect(Rt(b)->GetWorldRect(), {100, 300, 200, 40});
}

TEST_F(UiLayoutTest, GridFillsRowsOfEqualCells) {
  SceneObject* grid = Element("Grid", {0, 0, 340, 300}, nullptr, false);
  auto* group = grid->AddComponent<GridLayoutGroup>();
  group->cellSize = {100, 50};
  group->spacing = {20, 10};
  group->padding = {0, 0, 0, 0};
  std::vector<SceneObject*> cells;
  // The cells' own 10 x 10 size is replaced by cellSize.
  for (int i = 0; i < 5; ++i)
    cells.push_back(Element("Cell" + std::to_string(i), {0, 0, 10, 10}, grid));
  world.Step();
  // Three columns fit in 340 (100 + 20 + 100 + 20 + 100).
  ExpectRect(Rt(cells[0])->GetWorldRect(), {0, 250, 100, 50}, "0");
  ExpectRect(Rt(cells[2])->GetWorldRect(), {240, 250, 100, 50}, "2");
  // The fourth cell wraps to the second row, at 250 - 10 - 50 = 190.
  ExpectRect(Rt(cells[3])->GetWorldRect(), {0, 190, 100, 50}, "3");

  group->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  group->constraintCount = 2;
  world.Step();
  // With two columns the row is the index divided by 2, so cell 2 opens the second row and cell 4
  // the third, 60 lower.
  ExpectRect(Rt(cells[2])->GetWorldRect(), {0, 190, 100, 50}, "2 of 2 columns");
  ExpectRect(Rt(cells[4])->GetWorldRect(), {0, 130, 100, 50}, "4 of 2 columns");
  group->constraintCount = 0;  // a broken count still lays out one column
  world.Step();
  ExpectRect(Rt(cells[1])->GetWorldRect(), {0, 190, 100, 50}, "1 of 1 column");
}

}  // namespace
}  // namespace engine::testing
