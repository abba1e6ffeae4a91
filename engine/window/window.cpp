/*
 * Opens an SDL window with its GL context, drains SDL's events through the translator, and keeps
 * the sizes held by the translator and Screen in step. Create builds everything inside an Impl, so
 * an early return frees whatever exists so far. Sizes are read at creation, after a resize and
 * after a full screen switch; Width and Height return what was then put in Screen.
 */
#include "engine/window/window.h"

#include <SDL.h>

#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/window/event_translator.h"

namespace engine {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  EventTranslator translator;
  bool fullscreen = false;

  // Hands the same drawable size to the translator and to Screen, so input positions and drawing
  // share one pixel space.
  void UpdateSizes() {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    SDL_GetWindowSize(window, &ww, &wh);
    translator.SetSizes(dw, dh, ww, wh);
    Screen::SetSize(dw, dh);
  }

  // SDL's video stays initialised after the window closes: shutting it down unloads the GL
  // driver, and a later window (tests, a scene tool) would load it all again.
  ~Impl() {
    // The context goes before the window it was made for; either may be null when Create stopped
    // halfway.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }
};

Window::Window(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs the full type to delete it.
Window::~Window() = default;

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string& error) {
  if (options.width <= 0 || options.height <= 0) {
    error = "window size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
            " is not positive";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // a touch is a touch, not also a mouse
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start video (") + SDL_GetError() +
            "); without a display set SDL_VIDEODRIVER=offscreen or run headless";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!impl->window) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(impl->window, impl->context);
  // The swap interval applies to the current context, so the context must be made current first.
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  impl->fullscreen = options.fullscreen;
  impl->UpdateSizes();
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::PumpEvents(Input& input) {
  SDL_Event event;
  // The whole queue is translated before the resize flag is read, so several size events in one
  // call cost one update.
  while (SDL_PollEvent(&event))
    _impl->translator.Translate(event, input);
  if (_impl->translator.TakeResize()) _impl->UpdateSizes();
  return !_impl->translator.QuitRequested();
}

void Window::SwapBuffers() {
  SDL_GL_SwapWindow(_impl->window);
}

bool Window::QuitRequested() const {
  return _impl->translator.QuitRequested();
}

void Window::SetFullscreen(bool fullscreen) {
  // The flag changes only if SDL made the switch, so a refused request leaves Fullscreen() as it
  // was; sizes are read again either way.
  if (SDL_SetWindowFullscreen(_impl->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    _impl->fullscreen = fullscreen;
  _impl->UpdateSizes();
}

bool Window::Fullscreen() const {
  return _impl->fullscreen;
}

void Window::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(_impl->window, title.c_str());
}

int Window::Width() const {
  return Screen::Width();
}
int Window::Height() const {
  return Screen::Height();
}

}  // namespace engine
