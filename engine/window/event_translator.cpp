/*
 * Maps SDL's events onto the game's own keys, button numbers, finger slots and pixel positions,
 * and queues them into Input. Positions depend on the scales and drawable height last given to
 * SetSizes, so that must be called again after a resize. A finger keeps its slot from its down
 * event to its up event or a loss of focus.
 */
#include "engine/window/event_translator.h"

#include <SDL.h>

#include <optional>

#include "engine/input/input.h"

namespace engine {
namespace {

// Goes by the key's symbol under the current layout, not its place on the keyboard; a key not
// listed gives nothing and is dropped.
std::optional<Key> KeyFor(SDL_Keycode code) {
  switch (code) {
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_a:
      return Key::A;
    case SDLK_d:
      return Key::D;
    case SDLK_w:
      return Key::W;
    case SDLK_e:
      return Key::E;
    case SDLK_s:
      return Key::S;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_r:
      return Key::R;
    case SDLK_1:
      return Key::Num1;
    case SDLK_2:
      return Key::Num2;
    case SDLK_3:
      return Key::Num3;
    case SDLK_4:
      return Key::Num4;
    case SDLK_5:
      return Key::Num5;
    case SDLK_q:
      return Key::Q;
    case SDLK_b:
      return Key::B;
    default:
      return std::nullopt;
  }
}

std::optional<int> MouseButtonFor(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Sizes of zero or less count as 1 and leave the scale at 1, so nothing divides by zero. A
// 2560-pixel drawable on a 1280-unit window gives a scale of 2.
void EventTranslator::SetSizes(int drawableWidth, int drawableHeight, int windowWidth,
                               int windowHeight) {
  _drawableW = drawableWidth > 0 ? drawableWidth : 1;
  _drawableH = drawableHeight > 0 ? drawableHeight : 1;
  _scaleX = windowWidth > 0 ? static_cast<float>(_drawableW) / windowWidth : 1.0f;
  _scaleY = windowHeight > 0 ? static_cast<float>(_drawableH) / windowHeight : 1.0f;
}

// Looks for the finger among the held slots before taking the lowest free one, so a repeated down
// keeps its slot. With slots 0 and 2 held, a new finger gets 1.
int EventTranslator::FingerSlot(int64_t sdlFinger, bool allocate) {
  for (int i = 0; i < kMaxFingers; ++i)
    if (_fingers[static_cast<size_t>(i)] == sdlFinger) return i;
  if (!allocate) return -1;
  for (int i = 0; i < kMaxFingers; ++i) {
    if (_fingers[static_cast<size_t>(i)] == kFree) {
      _fingers[static_cast<size_t>(i)] = sdlFinger;
      return i;
    }
  }
  return -1;
}

void EventTranslator::Translate(const SDL_Event& event, Input& input) {
  // SDL's y grows downwards, so it is scaled to pixels and taken from the drawable height: with a
  // height of 1440 and a scale of 2, y 100 becomes 1240.
  const auto mousePos = [&](int x, int y) {
    return Vec2{static_cast<float>(x) * _scaleX,
                static_cast<float>(_drawableH) - static_cast<float>(y) * _scaleY};
  };
  // SDL gives touches as fractions of the window, so they need the drawable size and not the mouse
  // scale.
  const auto touchPos = [&](float x, float y) {
    return Vec2{x * static_cast<float>(_drawableW), (1.0f - y) * static_cast<float>(_drawableH)};
  };
  switch (event.type) {
    case SDL_QUIT:
      _quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_RESIZED)
        _resized = true;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys and buttons released elsewhere never reach us: drop what is held.
        input.Clear();
        // Later motion or up events from fingers held now find no slot and are ignored.
        _fingers.fill(kFree);
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as touches
      input.QueueMouseMove(mousePos(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      const std::optional<int> button = MouseButtonFor(event.button.button);
      if (!button) break;
      input.QueueMouseButton(*button, event.type == SDL_MOUSEBUTTONDOWN,
                             mousePos(event.button.x, event.button.y));
      break;
    }
    case SDL_FINGERDOWN: {
      const int slot = FingerSlot(event.tfinger.fingerId, true);
      if (slot < 0) break;  // more fingers than we track: ignore the extra ones
      input.QueueTouchDown(slot, touchPos(event.tfinger.x, event.tfinger.y));
      break;
    }
    case SDL_FINGERMOTION: {
      const int slot = FingerSlot(event.tfinger.fingerId, false);
      if (slot < 0) break;
      input.QueueTouchMove(slot, touchPos(event.tfinger.x, event.tfinger.y));
      break;
    }
    case SDL_FINGERUP: {
      const int slot = FingerSlot(event.tfinger.fingerId, false);
      if (slot < 0) break;
      input.QueueTouchUp(slot, touchPos(event.tfinger.x, event.tfinger.y));
      ReleaseFinger(slot);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // SDL repeats key-down while a key is held; only the first press is queued.
      if (event.key.repeat) break;
      const std::optional<Key> key = KeyFor(event.key.keysym.sym);
      if (key) input.QueueKey(*key, event.type == SDL_KEYDOWN);
      break;
    }
    default:
      break;
  }
}

}  // namespace engine
