#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, its events fed to
// Input, and the screen size kept in Screen. Headless runs simply make no Window.

#include <memory>
#include <string>

namespace engine {

class Input;

struct WindowOptions {
  std::string title = "Brakkon";
  int width = 1280;  // window size in screen units (pixels on ordinary displays)
  int height = 720;
  bool fullscreen = false;  // desktop-sized borderless full screen
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;  // for tests and tools that only want pictures
};

class Window {
 public:
  /// Opens the window and makes its GL context current. Null with a message in `error`
  /// when SDL has no video (no display: set SDL_VIDEODRIVER=offscreen or run headless) or
  /// the driver offers no OpenGL 3.3 core context.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Moves every waiting window event into `input` (touches, mouse, keys; y flipped so the
  /// origin is the bottom-left corner, in drawable pixels) and tracks resizes. Call once per
  /// frame before Input::BeginFrame(). Returns false once the player asked to quit.
  bool PumpEvents(Input& input);
  /// Shows the frame drawn since the last swap.
  void SwapBuffers();

  bool QuitRequested() const;
  void SetFullscreen(bool fullscreen);
  bool Fullscreen() const;
  void SetTitle(const std::string& title);
  /// Size of the drawable area in pixels (also in Screen).
  int Width() const;
  int Height() const;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
