/*
 * Drives the canvases from the engine's frame steps. The begin step handles pointers or at least
 * lays out, and the draw step lays out again, fills one reusable list per root canvas and hands
 * them to the backend if there is one. Fonts are opened lazily, and the sprite module borrows them
 * for its glyph sprites, so their lifetime is tied to this system.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/frame_timing.h"
#include "engine/core/log.h"
#include "engine/core/type_info.h"
#include "engine/render/screen.h"
#include "engine/text/glyph_atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "engine/ui/ui_text_services.h"

namespace engine {

UiSystem::UiSystem(Engine& engine, const UiSystemOptions& options)
    : _engine(engine), _options(options) {}

UiSystem::~UiSystem() {
  // Sprites holds a plain pointer to these fonts, so it must let go before _text is destroyed with
  // the other members.
  if (_text) Sprites::ReleaseFontLibrary(&_text->Fonts());
}

UiSystem* UiSystem::Install(Engine& engine, const UiSystemOptions& options) {
  // A repeated call returns the existing system and ignores the new options.
  if (UiSystem* existing = engine.GetSystem<UiSystem>()) return existing;
  return engine.AddSystem(std::make_unique<UiSystem>(engine, options));
}

UiTextServices* UiSystem::TextServices() {
  if (!_text && !_textTried && _options.loadFonts) {
    // Set before the attempt, so a failure is logged once and not retried every frame.
    _textTried = true;
    std::string error;
    _text = UiTextServices::Create(error);
    if (_text)
      Sprites::SetFontLibrary(&_text->Fonts());
    else
      Log::Error("Interface texts cannot be drawn: " + error);
  }
  return _text.get();
}

void UiSystem::OnBeginFrame() {
  TimedSection timed(FrameSection::Interface);
  EventSystem* events = EventSystem::Current();
  // The current event system may belong to another engine; this engine's canvases then still get
  // their layout.
  if (events && &events->GetEngine() == &_engine)
    events->Process();
  else
    Canvas::RebuildAll(_engine);
}

void UiSystem::OnDraw() {
  TimedSection timed(FrameSection::Interface);
  BuildDrawLists();
  if (_backend && !_drawn.empty()) _backend->Draw(_drawn);
}

void UiSystem::BuildDrawLists() {
  Canvas::RebuildAll(_engine);
  static thread_local std::vector<Canvas*> canvases;
  Canvas::RootCanvases(_engine, canvases);
  // Looking for a Text first means that an interface without any never opens the fonts from here.
  bool needsText = false;
  for (Canvas* c : canvases)
    for (const Canvas::Entry& e : c->Graphics())
      if (dynamic_cast<Text*>(e.graphic.Get())) needsText = true;
  UiTextServices* text = needsText ? TextServices() : nullptr;

  // The pool only grows. Each list sits behind its own pointer, so the addresses kept in _drawn
  // survive when the vector reallocates, and spare lists keep their buffers for later frames.
  while (_lists.size() < canvases.size())
    _lists.push_back(std::make_unique<UiDrawList>());
  // Twice at most: a glyph atlas that grew while texts were built changes every glyph's
  // texture coordinates, so the lists are built again with the final atlas.
  for (int pass = 0; pass < 2; ++pass) {
    // If this reads 3 and filling the lists raises it to 4, quads built before the growth hold
    // stale coordinates and the second pass replaces them.
    const uint32_t generation = text ? text->Atlas().Generation() : 0;
    _drawn.clear();
    for (size_t i = 0; i < canvases.size(); ++i) {
      UiDrawList& list = *_lists[i];
      list.Clear();
      // Clear leaves this pointer as it was, so it is set anew on each pass, including back to
      // null when no text remains.
      list.glyphs = text ? &text->Atlas() : nullptr;
      list.screenWidth = Screen::Width();
      list.screenHeight = Screen::Height();
      canvases[i]->Populate(list, text);
      _drawn.push_back(&list);
    }
    if (!text || text->Atlas().Generation() == generation) break;
  }
}

// Install does not call this, so start-up code has to do so itself, before loading content that
// names these types.
void RegisterUiComponents() {
  ComponentTypes::Register<RectTransform>();
  ComponentTypes::Register<Canvas>();
  ComponentTypes::Register<CanvasGroup>();
  ComponentTypes::Register<Image>();
  ComponentTypes::Register<Text>();
  ComponentTypes::Register<Selectable>();
  ComponentTypes::Register<Button>();
  ComponentTypes::Register<Toggle>();
  ComponentTypes::Register<ToggleGroup>();
  ComponentTypes::Register<Slider>();
  ComponentTypes::Register<PointerEvents>();
  ComponentTypes::Register<EventSystem>();
  ComponentTypes::Register<HorizontalLayoutGroup>();
  ComponentTypes::Register<VerticalLayoutGroup>();
  ComponentTypes::Register<GridLayoutGroup>();
}

}  // namespace engine
