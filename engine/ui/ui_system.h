#pragma once
// The interface's place in the frame loop. Right after input it lays out the canvases and lets
// the event system handle the pointers (so every component's Update already sees this frame's
// clicks, selection and "pointer over the interface"); at the drawing step it lays the
// canvases out again and builds each canvas's triangles into reused lists, which a draw
// backend puts on the screen. Headless runs build the lists and draw nothing.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui_draw_list.h"

namespace engine {

class UiTextServices;

struct UiSystemOptions {
  /// Open the system fonts when a text first needs them (tests of layout alone can skip it).
  bool loadFonts = true;
};

class UiSystem final : public EngineSystem {
 public:
  UiSystem(Engine& engine, const UiSystemOptions& options = {});
  ~UiSystem() override;

  /// The engine's interface system, added if it has none. Not from inside a system's step.
  static UiSystem* Install(Engine& engine, const UiSystemOptions& options = {});

  /// Where the lists are drawn (nullptr: nowhere, as when headless).
  void SetBackend(std::unique_ptr<UiDrawBackend> backend) { _backend = std::move(backend); }
  UiDrawBackend* Backend() const { return _backend.get(); }

  void OnBeginFrame() override;
  void OnDraw() override;

  /// Lays out the canvases and rebuilds the draw lists now (OnDraw does this each frame).
  void BuildDrawLists();
  /// One list per root canvas, bottom to top, as last built.
  const std::vector<const UiDrawList*>& DrawLists() const { return _drawn; }
  /// Fonts and glyph atlas, opened on first use; nullptr when the fonts are missing.
  UiTextServices* TextServices();

 private:
  Engine& _engine;
  UiSystemOptions _options;
  std::unique_ptr<UiDrawBackend> _backend;
  std::vector<std::unique_ptr<UiDrawList>> _lists;
  std::vector<const UiDrawList*> _drawn;
  std::unique_ptr<UiTextServices> _text;
  bool _textTried = false;
};

/// Registers the interface's component types for content files (call once at start-up).
void RegisterUiComponents();

}  // namespace engine
