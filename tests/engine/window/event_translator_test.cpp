/*
 * Feeds hand-made SDL events to the translator and checks what Input reports after BeginFrame,
 * which is when queued events become visible. SDL measures y downward, with mouse positions in
 * window units and fingers as fractions of the window; Input gets drawable pixels with y upward
 * from the bottom. Quit and resize are kept by the translator itself, so they are read without
 * starting a frame.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/window/event_translator.h"

namespace engine {
namespace {

class EventTranslatorTest : public ::testing::Test {
 protected:
  // Drawable size first, then window size; they are equal here, so the scale is 1.
  void SetUp() override { translator.SetSizes(800, 600, 800, 600); }
  void Feed(const SDL_Event& e) { translator.Translate(e, input); }
  static SDL_Event MouseButton(bool down, int x, int y, uint8_t button = SDL_BUTTON_LEFT,
                               uint32_t which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
  }
  static SDL_Event Finger(uint32_t type, int64_t id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event KeyEvent(bool down, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }

  EventTranslator translator;
  Input input;
};

TEST_F(EventTranslatorTest, MouseIsThePointerWithTheOriginBottomLeft) {
  Feed(MouseButton(true, 100, 50));
  input.BeginFrame();
  EXPECT_TRUE(input.PointerDown());
  EXPECT_EQ(input.PointerPosition(), Vec2(100, 550));
  // The release carries its own position, so the pointer moves to (120, 600 - 600) with no motion
  // event in between.
  Feed(MouseButton(false, 120, 600));
  input.BeginFrame();
  EXPECT_TRUE(input.PointerUp());
  EXPECT_EQ(input.MousePosition(), Vec2(120, 0));
}

TEST_F(EventTranslatorTest, HighDpiMouseIsScaledToDrawablePixels) {
  translator.SetSizes(1600, 1200, 800, 600);
  Feed(MouseButton(true, 100, 50));
  input.BeginFrame();
  // The scale is 1600 / 800 = 2, so x is 100 * 2 and y is 1200 - 50 * 2.
  EXPECT_EQ(input.PointerPosition(), Vec2(200, 1100));
}

TEST_F(EventTranslatorTest, TouchesAreScaledToPixelsAndGetSmallIds) {
  Feed(Finger(SDL_FINGERDOWN, 987654321, 0.25f, 0.25f));
  Feed(Finger(SDL_FINGERDOWN, 42, 0.5f, 1.0f));
  input.BeginFrame();
  ASSERT_EQ(input.TouchCount(), 2);
  const Touch* first = input.FindTouch(0);
  const Touch* second = input.FindTouch(1);
  ASSERT_TRUE(first && second);
  // 0.25 * 800 = 200 and (1 - 0.25) * 600 = 450. The ids 0 and 1 follow the order in which the
  // fingers went down, whatever SDL's own ids are.
  EXPECT_EQ(first->position, Vec2(200, 450));
  EXPECT_EQ(second->position, Vec2(400, 0));
  EXPECT_TRUE(input.PointerDown());
  EXPECT_EQ(input.PointerFingerId(), 0) << "the first touch is the pointer";

  Feed(Finger(SDL_FINGERMOTION, 42, 0.6f, 0.5f));
  Feed(Finger(SDL_FINGERUP, 987654321, 0.25f, 0.25f));
  input.BeginFrame();
  EXPECT_NEAR(input.FindTouch(1)->position.x, 480, 1e-3);
  EXPECT_NEAR(input.FindTouch(1)->position.y, 300, 1e-3);
  // A lifted finger can still be found in the frame that reports its release, so callers get to
  // see the Ended phase.
  EXPECT_EQ(input.FindTouch(0)->phase, TouchPhase::Ended);

  // A freed slot is reused by the next finger.
  Feed(Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
  input.BeginFrame();
  EXPECT_NE(input.FindTouch(0), nullptr);
}

TEST_F(EventTranslatorTest, MotionOfUnknownFingersIsIgnored) {
  Feed(Finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f));
  Feed(Finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
  input.BeginFrame();
  EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(EventTranslatorTest, MouseEventsMadeFromTouchesAreDropped) {
  // SDL can also send mouse events for touches, marked with this id. Handling them as well would
  // report one finger twice.
  Feed(MouseButton(true, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  input.BeginFrame();
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_FALSE(input.PointerDown());
}

TEST_F(EventTranslatorTest, KeysMapAndRepeatsAreIgnored) {
  struct Case {
    SDL_Keycode sdl;
    Key key;
  };
  for (const Case c :
       {Case{SDLK_LEFT, Key::Left}, Case{SDLK_RIGHT, Key::Right}, Case{SDLK_UP, Key::Up},
        Case{SDLK_DOWN, Key::Down}, Case{SDLK_a, Key::A}, Case{SDLK_d, Key::D},
        Case{SDLK_w, Key::W}, Case{SDLK_e, Key::E}, Case{SDLK_q, Key::Q}, Case{SDLK_SPACE, Key::Space}}) {
    // Press, held repeat and release get a frame each, so GetKeyDown and GetKeyUp are checked
    // against one event at a time.
    Feed(KeyEvent(true, c.sdl));
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(c.key)) << static_cast<int>(c.key);
    Feed(KeyEvent(true, c.sdl, true));
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(c.key)) << "a repeat is not a new press";
    EXPECT_TRUE(input.GetKey(c.key));
    Feed(KeyEvent(false, c.sdl));
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyUp(c.key));
  }
}

TEST_F(EventTranslatorTest, FocusLossReleasesEverything) {
  Feed(KeyEvent(true, SDLK_SPACE));
  Feed(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
  input.BeginFrame();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Feed(e);
  input.BeginFrame();
  // The releases may never reach a window without focus, so keys and touches would otherwise stay
  // held. The touch is gone in the next frame, unlike a lifted finger, which is still found there
  // as Ended.
  EXPECT_FALSE(input.GetKey(Key::Space));
  EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(EventTranslatorTest, QuitAndResizeAreRemembered) {
  SDL_Event resize{};
  resize.type = SDL_WINDOWEVENT;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  Feed(resize);
  // Taking the flag clears it, so one resize is acted on once.
  EXPECT_TRUE(translator.TakeResize());
  EXPECT_FALSE(translator.TakeResize());
  EXPECT_FALSE(translator.QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Feed(quit);
  EXPECT_TRUE(translator.QuitRequested());
}

}  // namespace
}  // namespace engine
