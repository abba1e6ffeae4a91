/*
 * Checks what the interface hands to a renderer. Elements are built on a canvas, the world is
 * stepped to lay them out, and Draw rebuilds the draw lists and returns the single one expected,
 * whose commands, vertices, colours and texture coordinates are compared with worked values. Small
 * helpers reduce triangles to an area and a bounding box, so the shape tests do not depend on how
 * a shape was cut up. Later tests cover built-in sprites, interfaces loaded from JSON text, and
 * glyphs, which need installed fonts. Screen y grows upwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/content_loader.h"
#include "engine/text/glyph_atlas.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// Area covered by a command's triangles (pixels²).
float Area(const UiDrawList& list, const UiDrawCommand& cmd) {
  float area = 0;
  for (uint32_t i = cmd.firstIndex; i + 2 < cmd.firstIndex + cmd.indexCount + 1; i += 3) {
    const Vec2 a = list.vertices[list.indices[i]].position;
    const Vec2 b = list.vertices[list.indices[i + 1]].position;
    const Vec2 c = list.vertices[list.indices[i + 2]].position;
    // Half the cross product of two edges is the triangle's area; the absolute value makes the
    // winding direction irrelevant.
    area += std::fabs(Vec2::Cross(b - a, c - a)) * 0.5f;
  }
  return area;
}

float TotalArea(const UiDrawList& list) {
  // Areas are summed per triangle, so overlapping triangles count twice. An exact match with the
  // expected area together with matching bounds therefore also speaks against overlaps.
  float area = 0;
  for (const UiDrawCommand& cmd : list.commands)
    area += Area(list, cmd);
  return area;
}

Vec2 MinCorner(const UiDrawList& list) {
  // An empty list returns this starting value, so callers compare corners only when something
  // should have been drawn.
  Vec2 m{1e9f, 1e9f};
  for (const UiVertex& v : list.vertices)
    m = {std::min(m.x, v.position.x), std::min(m.y, v.position.y)};
  return m;
}

Vec2 MaxCorner(const UiDrawList& list) {
  Vec2 m{-1e9f, -1e9f};
  for (const UiVertex& v : list.vertices)
    m = {std::max(m.x, v.position.x), std::max(m.y, v.position.y)};
  return m;
}

// Adds the one step that these tests share between laying out and checking: rebuilding the lists
// for the test's only active canvas.
class UiDrawingTest : public UiFixture {
 protected:
  const UiDrawList& Draw() {
    ui->BuildDrawLists();
    // EXPECT is used because ASSERT returns void and cannot appear in a function with a result.
    // The returned reference points at a list owned by the interface, so a later Draw can change
    // what an earlier reference shows.
    EXPECT_EQ(ui->DrawLists().size(), 1u);
    return *ui->DrawLists().front();
  }
};

TEST_F(UiDrawingTest, ImageDrawsOneQuadInItsRectangleWithItsColour) {
  SceneObject* e = Element("Panel", {100, 50, 200, 100});
  e->GetComponent<Image>()->color = {1, 0, 0, 0.5f};
  world.Step();
  const UiDrawList& list = Draw();
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, UiTexture::White);
  // A plain rectangle shares its corners between two triangles through the indices, hence four
  // vertices instead of six.
  EXPECT_EQ(list.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(TotalArea(list), 200 * 100);
  EXPECT_EQ(MinCorner(list), (Vec2{100, 50}));
  EXPECT_EQ(MaxCorner(list), (Vec2{300, 150}));
  EXPECT_EQ(list.vertices[0].color, (Color{1, 0, 0, 0.5f}));
}

// One fill setting with the area and bounds it should produce for the image that the test places
// at x 100 to 300 and y 100 to 200.
struct FillCase {
  const char* name;
  Image::FillMethod method;
  int origin;
  bool clockwise;
  float amount;
  float expectedArea;  // of a 200 x 100 image
  Vec2 min, max;       // bounds of what is drawn
};

void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.name;
}

class UiFillTest : public UiDrawingTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(UiFillTest, FilledImageShowsItsFillAmount) {
  const FillCase& c = GetParam();
  SceneObject* e = Element("Bar", {100, 100, 200, 100});
  Image* image = e->GetComponent<Image>();
  image->type = Image::Type::Filled;
  image->fillMethod = c.method;
  image->fillOrigin = c.origin;
  image->fillClockwise = c.clockwise;
  // Set through the method so that the amount is clamped: the case with 7 must draw the full 20000
  // square pixels.
  image->SetFillAmount(c.amount);
  world.Step();
  const UiDrawList& list = Draw();
  // Radial fills compute their cut points in floating point, so the area gets half a square pixel
  // of tolerance.
  EXPECT_NEAR(TotalArea(list), c.expectedArea, 0.5f);
  // With nothing drawn, the corner helpers would return their starting values, so the bounds are
  // compared only for visible fills.
  if (c.expectedArea > 0) {
    EXPECT_NEAR(MinCorner(list).x, c.min.x, 1e-3f);
    EXPECT_NEAR(MinCorner(list).y, c.min.y, 1e-3f);
    EXPECT_NEAR(MaxCorner(list).x, c.max.x, 1e-3f);
    EXPECT_NEAR(MaxCorner(list).y, c.max.y, 1e-3f);
  }
}

// A quarter of the 200-wide image is 50 pixels, so filling from the left ends at x 150 and from
// the right starts at x 250. A radial quarter from the top is one quadrant, 100 x 50 = 5000. Seven
// eighths leaves half a quadrant empty, 20000 - 2500 = 17500, which holds only if the cut runs to
// the image's corner instead of at a true 45 degrees.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiFillTest,
    ::testing::Values(FillCase{"HorizontalFromLeft",
                               Image::FillMethod::Horizontal,
                               0,
                               true,
                               0.25f,
                               5000,
                               {100, 100},
                               {150, 200}},
                      FillCase{"HorizontalFromRight",
                               Image::FillMethod::Horizontal,
                               1,
                               true,
                               0.25f,
                               5000,
                               {250, 100},
                               {300, 200}},
                      FillCase{"VerticalFromBottom",
                               Image::FillMethod::Vertical,
                               0,
                               true,
                               0.6f,
                               12000,
                               {100, 100},
                               {300, 160}},
                      FillCase{"VerticalFromTop",
                               Image::FillMethod::Vertical,
                               1,
                               true,
                               0.6f,
                               12000,
                               {100, 140},
                               {300, 200}},
                      FillCase{"Empty", Image::FillMethod::Horizontal, 0, true, 0, 0, {}, {}},
                      FillCase{"AboveOneIsFull",
                               Image::FillMethod::Horizontal,
                               0,
                               true,
                               7,
                               20000,
                               {100, 100},
                               {300, 200}},
                      FillCase{"RadialQuarterClockwiseFromTop",
                               Image::FillMethod::Radial360,
                               2,
                               true,
                               0.25f,
                               5000,
                               {200, 150},
                               {300, 200}},
                      FillCase{"RadialQuarterCounterClockwiseFromTop",
                               Image::FillMethod::Radial360,
                               2,
                               false,
                               0.25f,
                               5000,
                               {100, 150},
                               {200, 200}},
                      FillCase{"RadialHalfFromBottom",
                               Image::FillMethod::Radial360,
                               0,
                               true,
                               0.5f,
                               10000,
                               {100, 100},
                               {200, 200}},
                      FillCase{"RadialSevenEighths",
                               Image::FillMethod::Radial360,
                               3,
                               true,
                               0.875f,
                               17500,
                               {100, 100},
                               {300, 200}}),
    [](const auto& p) { return std::string(p.param.name); });

// A sliced image draws its corners at fixed size and stretches the rest. The sprite's 14-pixel
// border becomes 28 with multiplier 2. In a 20 x 20 rectangle two borders of 14 do not fit, so
// each shrinks to 10, the middle row and column have no size, and only the four corner quads
// remain.
TEST_F(UiDrawingTest, SlicedImageKeepsItsBorderUnstretched) {
  struct Case {
    Rect px;
    float multiplier;
    float corner;  // expected size of the lower-left corner quad
    size_t quads;
  };
  const Case cases[] = {
      {{100, 100, 200, 100}, 1, 14, 9},
      {{100, 100, 200, 100}, 2, 28, 9},
      {{100, 100, 20, 20}, 1, 10, 4},  // borders shrink to fit; the middle vanishes
  };
  SceneObject* e = Element("Panel", {0, 0, 0, 0});
  Image* image = e->GetComponent<Image>();
  image->sprite = Sprites::Find("RoundedRect");
  image->type = Image::Type::Sliced;
  for (const Case& c : cases) {
    RectTransform* rt = e->GetComponent<RectTransform>();
    // The same element is reshaped for each case, so this also checks that a changed rectangle or
    // multiplier reaches the next draw after a Step.
    rt->anchoredPosition = {c.px.x, c.px.y};
    rt->sizeDelta = {c.px.width, c.px.height};
    image->pixelsPerUnitMultiplier = c.multiplier;
    world.Step();
    const UiDrawList& list = Draw();
    // Quads do not share vertices: nine quads give 36, four give 16.
    EXPECT_EQ(list.vertices.size(), c.quads * 4);
    EXPECT_NEAR(TotalArea(list), c.px.width * c.px.height, 0.01f);
    // The first quad is the lower-left corner, showing the sprite's own corner pixels.
    EXPECT_NEAR(list.vertices[2].position.x - list.vertices[0].position.x, c.corner, 1e-3f);
    // Vertices 0 and 2 are opposite corners of the first quad, so their difference is its size.
    EXPECT_NEAR(list.vertices[2].position.y - list.vertices[0].position.y, c.corner, 1e-3f);
    // The texture coordinates stay at 14 of the sprite's 64 pixels in every case, even when the
    // drawn corner is 28 or 10 pixels wide; only the geometry scales.
    EXPECT_NEAR(list.vertices[2].uv.x, 14.0f / 64, 1e-5f);
    // The lower edge has v = 1, so v runs downwards while screen y runs upwards.
    EXPECT_NEAR(list.vertices[0].uv.y, 1.0f, 1e-5f);
  }
}

TEST_F(UiDrawingTest, FillAmountIsKeptBetweenZeroAndOne) {
  Image* image = Element("Bar", {0, 0, 10, 10})->GetComponent<Image>();
  const struct {
    // Not-a-number has to be handled apart from the range, since every ordered comparison with it
    // is false; it must become 0 and not spread into vertex positions.
    float set, expected;
  } cases[] = {{0.3f, 0.3f}, {-1, 0}, {1.5f, 1}, {std::nanf(""), 0}};
  for (const auto& c : cases) {
    image->SetFillAmount(c.set);
    EXPECT_FLOAT_EQ(image->GetFillAmount(), c.expected);
  }
}

TEST_F(UiDrawingTest, CanvasGroupsFadeWhatTheyHold) {
  SceneObject* outer = Element("Outer", {0, 0, 400, 400}, nullptr, false);
  SceneObject* inner = Element("Inner", {0, 0, 400, 400}, outer, false);
  outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
  inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Image* image = Element("Image", {0, 0, 10, 10}, inner)->GetComponent<Image>();
  image->color = {1, 1, 1, 0.8f};
  world.Step();
  const UiDrawList& list = Draw();
  ASSERT_EQ(list.vertices.size(), 4u);
  // Alphas multiply down the hierarchy: 0.8 x 0.5 x 0.5 = 0.2. The colour stored in the image
  // itself is not what is drawn.
  EXPECT_FLOAT_EQ(list.vertices[0].color.a, 0.2f);
  // No Step follows: the group's alpha is read when the lists are built, so a new value shows in
  // the very next Draw.
  inner->GetComponent<CanvasGroup>()->alpha = 0;
  EXPECT_TRUE(Draw().vertices.empty()) << "fully faded graphics add nothing";
}

TEST_F(UiDrawingTest, DrawingOrderIsHierarchyOrderAndSpritesGetTheirOwnCommands) {
  SceneObject* back = Element("Back", {0, 0, 100, 100});
  SceneObject* icon = Element("Icon", {10, 10, 50, 50}, back);
  icon->GetComponent<Image>()->sprite = Sprites::Find("ArrowLeft");
  Element("Front", {0, 0, 100, 100});
  world.Step();
  const UiDrawList& list = Draw();
  // Back and Front both use the white texture, but the icon lies between them. Joining them into
  // one command would draw Front before the icon or Back after it, so the order forces three
  // commands.
  ASSERT_EQ(list.commands.size(), 3u);
  EXPECT_EQ(list.commands[0].texture, UiTexture::White);
  EXPECT_EQ(list.commands[1].texture, UiTexture::Sprite);
  EXPECT_EQ(list.commands[1].sprite->Name(), "ArrowLeft");
  EXPECT_EQ(list.commands[2].texture, UiTexture::White);
}

TEST_F(UiDrawingTest, SteadyFramesReuseTheListStorage) {
  // Twenty elements make the list grow on its first build, so there is a real allocation to keep.
  for (int i = 0; i < 20; ++i)
    Element("E" + std::to_string(i), {float(i) * 10, 0, 10, 10});
  world.Step();
  const UiDrawList& list = Draw();
  const UiVertex* storage = list.vertices.data();
  const size_t capacity = list.vertices.capacity();
  world.Step(5);
  // The same address and capacity after further frames show that the list is cleared and refilled
  // in place, without a new allocation for unchanged content.
  EXPECT_EQ(Draw().vertices.data(), storage);
  EXPECT_EQ(Draw().vertices.capacity(), capacity);
}

TEST(UiSprites, BuiltInShapesAreRasterisedOnceAndShared) {
  for (std::string_view name : Sprites::BuiltInNames()) {
    SpritePtr s = Sprites::Find(name);
    ASSERT_TRUE(s) << name;
    // Compares the shared pointers themselves, so a second lookup must return the same object and
    // not an equal copy.
    EXPECT_EQ(s, Sprites::Find(name)) << "shared";
    EXPECT_EQ(s->Pixels().size(), static_cast<size_t>(s->Width() * s->Height() * 4));
    int covered = 0;
    // Pixels hold four bytes each with alpha last, so starting at 3 and stepping by 4 visits alpha
    // alone. More than 127 counts as covered.
    for (size_t i = 3; i < s->Pixels().size(); i += 4)
      covered += s->Pixels()[i] > 127;
    EXPECT_GT(covered, 0) << name;
    EXPECT_LT(covered, s->Width() * s->Height() + 1) << name;
  }
  SpritePtr circle = Sprites::Find("Circle");
  const int w = circle->Width();
  // Rows are stored one after another, so pixel (x, y) has its alpha at (y * w + x) * 4 + 3.
  auto alpha = [&](int x, int y) {
    return circle->Pixels()[static_cast<size_t>(y * w + x) * 4 + 3];
  };
  EXPECT_EQ(alpha(w / 2, w / 2), 255);
  // The circle leaves the corners of its square image fully transparent, while its centre is fully
  // opaque.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_FALSE(Sprites::Find("NoSuchShape"));
}

// ---- Content files ----

TEST_F(UiDrawingTest, InterfaceLoadsFromAContentFile) {
  // The file refers to components by type name, so the types are registered before it is loaded.
  RegisterUiComponents();
  const char* json = R"({
    "name": "Hud", "layer": 5,
    "components": [{"type": "RectTransform"},
                   {"type": "Canvas", "scaleMode": "ConstantPixelSize"}],
    "children": [
      {"name": "Volume", "layer": 5,
       "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 100], "sizeDelta": [400, 40]},
         {"type": "Image", "color": [0.2, 0.2, 0.2, 1], "sprite": "RoundedRect"},
         {"type": "Slider", "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 14}]},
      {"name": "Mute", "layer": 5,
       "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 300], "sizeDelta": [50, 50]},
         {"type": "Image", "fillMethod": "Radial360", "imageType": "Filled", "fillAmount": 0.5},
         {"type": "Toggle", "isOn": true, "colors": {"pressedColor": [1, 0, 0, 1]}}]}
    ]})";
  Loaded<SceneObject*> t =
      LoadTemplateFromText(world.GetEngine(), nullptr, json, "hud.json", "Hud");
  ASSERT_TRUE(t) << t.error;
  // Hides the fixture's own canvas, so that the loaded one is the canvas that handles the press
  // below.
  canvasObject->SetActive(false);
  SceneObject* hud = world->Instantiate(*t.value, nullptr, true);
  world.Step();
  auto* slider = hud->Find("Volume")->GetComponent<Slider>();
  ASSERT_TRUE(slider);
  EXPECT_FLOAT_EQ(slider->GetValue(), 10) << "a stored value outside the range is clamped";
  // The loaded slider spans x 100 to 500, so x 300 is halfway: 0.5 x 10 = 5. This shows that the
  // loaded control works and is not merely filled with values.
  world.Press({300, 120}, true);
  world.Step();
  EXPECT_FLOAT_EQ(slider->GetValue(), 5);
  auto* toggle = hud->Find("Mute")->GetComponent<Toggle>();
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(toggle->colors.pressedColor, (Color{1, 0, 0, 1}));
  EXPECT_EQ(hud->Find("Mute")->GetComponent<Image>()->type, Image::Type::Filled);
}

TEST_F(UiDrawingTest, BrokenInterfaceContentNamesTheFieldAndTheProblem) {
  RegisterUiComponents();
  // A component with one bad field, and a piece of text that the error must contain.
  struct Case {
    const char* component;
    const char* mention;
  };
  const Case cases[] = {
      {R"({"type": "Image", "sprite": "Hexagon"})", "unknown sprite \"Hexagon\""},
      {R"({"type": "Image", "sprite": 3})", "expected a sprite name"},
      {R"({"type": "Image", "fillMethod": "Spiral"})", "Spiral"},
      {R"({"type": "Canvas", "referenceResolution": [800]})", "referenceResolution"},
  };
  for (const Case& c : cases) {
    const std::string json =
        std::string(R"({"name": "Bad", "children": [{"name": "Part", "components": [)") +
        c.component + "]}]}";
    Loaded<SceneObject*> t =
        LoadTemplateFromText(world.GetEngine(), nullptr, json, "bad.json", "Bad");
    ASSERT_FALSE(t) << c.component;
    EXPECT_NE(t.error.find(c.mention), std::string::npos) << t.error;
    EXPECT_NE(t.error.find("bad.json"), std::string::npos) << t.error;
    EXPECT_NE(t.error.find("Part"), std::string::npos) << t.error;
  }
}

// ---- Texts (need the system fonts) ----

class UiFontsTest : public UiFixture {
 protected:
  UiFontsTest() : UiFixture(true) {}
};

TEST_F(UiFontsTest, TextDrawsGlyphQuadsInsideItsRectangleByAlignment) {
  SceneObject* e = Element("Ammo", {100, 100, 300, 60}, nullptr, false);
  auto* text = e->AddComponent<Text>();
  text->text = "12 / ∞";
  text->fontSize = 32;
  text->color = {1, 1, 0, 1};
  world.Step();
  ui->BuildDrawLists();
  ASSERT_NE(ui->TextServices(), nullptr) << "fonts-noto-core must be installed";
  // Fetched only after the font check: without text services there would be no glyph list worth
  // reading.
  const UiDrawList& list = *ui->DrawLists().front();
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, UiTexture::Glyphs);
  EXPECT_EQ(list.vertices.size(), 4u * 4) << "four inked glyphs (spaces draw nothing)";
  EXPECT_EQ(text->MissingGlyphs(), 0);
  ASSERT_NE(list.glyphs, nullptr);

  // Each alignment should bring the ink near two edges and keep it away from the opposite two.
  struct Case {
    TextAnchor alignment;
    bool left, right, top, bottom;  // which edges the ink is near
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, true, false, true, false},
      {TextAnchor::LowerRight, false, true, false, true},
  };
  for (const Case& c : cases) {
    text->alignment = c.alignment;
    // Changing the alignment needs no Step either; the text is placed again when the lists are
    // rebuilt.
    ui->BuildDrawLists();
    const UiDrawList& l = *ui->DrawLists().front();
    const Vec2 lo = MinCorner(l), hi = MaxCorner(l);
    // The rectangle is x 100 to 400 and y 100 to 160, with one pixel of slack on each side for
    // glyph edges.
    EXPECT_GE(lo.x, 99);
    EXPECT_LE(hi.x, 401);
    EXPECT_GE(lo.y, 99);
    EXPECT_LE(hi.y, 161);
    // Comparing with the flag tests both directions: the ink must be within 8 pixels where the
    // flag is true and further away where it is false. Vertically the limit is 16, since a line of
    // text leaves room above and below its ink.
    EXPECT_EQ(lo.x - 100 < 8, c.left);
    EXPECT_EQ(400 - hi.x < 8, c.right);
    EXPECT_EQ(160 - hi.y < 16, c.top);
    EXPECT_EQ(lo.y - 100 < 16, c.bottom);
    for (const UiVertex& v : l.vertices) {
      EXPECT_GE(v.uv.x, 0);
      EXPECT_LE(v.uv.x, 1);
      // The tint is carried by the vertices, so every glyph corner has the text's colour.
      EXPECT_EQ(v.color, (Color{1, 1, 0, 1}));
    }
  }
}

TEST_F(UiFontsTest, GlyphSpritesComeFromTheFonts) {
  // The result is not needed; the call comes first because the lookups below draw on the fonts.
  ui->TextServices();
  SpritePtr check = Sprites::Find("glyph:✓");
  ASSERT_TRUE(check);
  EXPECT_EQ(check->Name(), "glyph:✓");
  EXPECT_GT(check->Width(), 8);
  // The part after the prefix must be a single character, so two letters find nothing.
  EXPECT_FALSE(Sprites::Find("glyph:ab")) << "one character only";
}

}  // namespace
}  // namespace engine::testing
