/*
 * Turns the mouse and touches into enter, exit, down, up, click, drag and selection calls on scene
 * objects. Once per frame Process lays out the canvases, so that hit tests read fresh rectangles,
 * then passes each pointer through ProcessPointer, which finds the topmost graphic, updates hover,
 * and handles press, drag and release in that order. What a pointer is doing is kept between
 * frames in its PointerState, through Ref handles that are read again with Get before use.
 * Receivers are found by dynamic_cast on live components, on one object or on the nearest ancestor
 * that has one.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {

// A function-local static, so the list exists by the time the first OnEnable needs it, whatever
// the order of static initialisation.
std::vector<EventSystem*>& Enabled() {
  static std::vector<EventSystem*> systems;
  return systems;
}

// The first live receiver of type R on `object`.
template <class R>
bool HasReceiver(const SceneObject& object) {
  for (const auto& c : object.Components())
    if (c->IsActiveAndEnabled() && dynamic_cast<R*>(c.get())) return true;
  return false;
}

// The nearest object from `object` upwards that has a live receiver of type R.
template <class R>
SceneObject* GetEventHandler(SceneObject* object) {
  for (Transform* t = object ? &object->GetTransform() : nullptr; t; t = t->GetParent())
    if (HasReceiver<R>(t->GetSceneObject())) return &t->GetSceneObject();
  return nullptr;
}

// Calls `call` on every live receiver of type R on `object`; true when there was one.
template <class R, class F>
bool Execute(SceneObject* object, F&& call) {
  if (!object) return false;
  // Gathered first: a receiver may add components to the object while it runs.
  constexpr int kMax = 16;
  Component* found[kMax];
  int n = 0;
  for (const auto& c : object->Components())
    if (n < kMax && c->IsActiveAndEnabled() && dynamic_cast<R*>(c.get())) found[n++] = c.get();
  // Checked again here because an earlier receiver in this loop may have disabled this one.
  for (int i = 0; i < n; ++i)
    if (found[i]->IsActiveAndEnabled()) call(*dynamic_cast<R*>(found[i]));
  return n > 0;
}

// Execute on the nearest object upwards that has a receiver; returns that object.
template <class R, class F>
SceneObject* ExecuteHierarchy(SceneObject* object, F&& call) {
  SceneObject* target = GetEventHandler<R>(object);
  if (target) Execute<R>(target, call);
  return target;
}

}  // namespace

EventSystem* EventSystem::Current() {
  auto& all = Enabled();
  return all.empty() ? nullptr : all.back();
}

void EventSystem::OnEnable() {
  _pointers.reserve(16);
  Enabled().push_back(this);
}

void EventSystem::OnDisable() {
  std::erase(Enabled(), this);
  // Dropped without notifications: this also runs while a scene is torn down, when the
  // elements a pointer pressed may already be going.
  _pointers.clear();
}

void EventSystem::Update() {
  // Without a UiSystem this is where pointers are handled; with one, this frame is done.
  // Only the current event system handles pointers, so a second one cannot double a click.
  if (Current() == this) Process();
}

EventSystem::PointerState* EventSystem::FindPointer(int id) {
  for (PointerState& p : _pointers)
    if (p.id == id) return &p;
  return nullptr;
}

void EventSystem::AddPointer(int id) {
  PointerState p;
  p.id = id;
  _pointers.push_back(p);
}

const EventSystem::PointerState* EventSystem::FindPointer(int id) const {
  for (const PointerState& p : _pointers)
    if (p.id == id) return &p;
  return nullptr;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  return GetPointerTarget(pointerId) != nullptr;
}

// Reads what the last ProcessPointer stored instead of testing again; an id that is not tracked
// gives nullptr.
SceneObject* EventSystem::GetPointerTarget(int pointerId) const {
  const PointerState* p = FindPointer(pointerId);
  return p ? p->over.Get() : nullptr;
}

bool EventSystem::IsPointerDragging(int pointerId) const {
  const PointerState* p = FindPointer(pointerId);
  return p && p->dragging;
}

void EventSystem::SetSelectedGameObject(SceneObject* object) {
  // A receiver that changes the selection from OnSelect or OnDeselect would nest one announcement
  // in another. The inner change is refused and the outer one stands.
  if (_selecting) {
    Log::Warning(
        "EventSystem: selection changed while a selection change was being announced; "
        "ignored");
    return;
  }
  SceneObject* old = _selected.Get();
  if (old == object) return;
  _selecting = true;
  // Stored before the calls, so a receiver that asks for the current selection already gets the
  // new object.
  _selected = object;
  Execute<SelectionReceiver>(old, [](SelectionReceiver& r) { r.OnDeselect(); });
  Execute<SelectionReceiver>(object, [](SelectionReceiver& r) { r.OnSelect(); });
  _selecting = false;
}

SceneObject* EventSystem::RaycastTop(Vec2 screen) const {
  // Static so that its storage is reused from call to call; this runs for each pointer every
  // frame.
  static thread_local std::vector<Canvas*> canvases;
  Canvas::RootCanvases(GetEngine(), canvases);
  // Canvases and their graphics are both listed bottom to top, so walking them in reverse makes
  // the first hit the topmost one.
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    const auto& graphics = (*c)->Graphics();
    for (auto e = graphics.rbegin(); e != graphics.rend(); ++e) {
      if (!e->blocksRaycasts) continue;
      Graphic* g = e->graphic.Get();
      if (g && g->raycastTarget && g->IsActiveAndEnabled() && g->Raycast(screen))
        return &g->GetSceneObject();
    }
  }
  return nullptr;
}

void EventSystem::RaycastAll(Vec2 screen, std::vector<SceneObject*>& out) const {
  out.clear();
  std::vector<Canvas*> canvases;
  Canvas::RootCanvases(GetEngine(), canvases);
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    const auto& graphics = (*c)->Graphics();
    for (auto e = graphics.rbegin(); e != graphics.rend(); ++e) {
      if (!e->blocksRaycasts) continue;
      Graphic* g = e->graphic.Get();
      if (g && g->raycastTarget && g->IsActiveAndEnabled() && g->Raycast(screen))
        out.push_back(&g->GetSceneObject());
    }
  }
}

PointerEvent EventSystem::MakeEvent(const PointerState& p) const {
  PointerEvent e;
  e.pointerId = p.id;
  e.position = p.position;
  e.delta = p.delta;
  e.pressPosition = p.pressPosition;
  e.pointerEnter = p.over.Get();
  e.pointerPress = p.press.Get();
  e.dragging = p.dragging;
  return e;
}

void EventSystem::Process() {
  Engine& engine = GetEngine();
  const uint64_t frame = engine.GetClock().FrameCount();
  // The UiSystem and Update can both get here in one frame. The later call returns, so a press is
  // not handled twice; the frame is noted before any receiver runs, so a nested call returns as
  // well.
  if (frame == _processedFrame) return;
  _processedFrame = frame;
  Canvas::RebuildAll(engine);
  const Input& input = engine.GetInput();

  // Touches released last frame are gone now.
  for (PointerState& p : _pointers)
    if (p.ended) {
      Forget(p);
      // Marked with an id no pointer should have and erased after the loop, since erasing here
      // would upset the iteration.
      p.id = INT32_MIN;
    }
  std::erase_if(_pointers, [](const PointerState& p) { return p.id == INT32_MIN; });
  for (PointerState& p : _pointers)
    p.seen = false;

  // The mouse takes part once it has shown itself (a touch screen has none).
  const Vec2 mouse = input.MousePosition();
  for (int b = 0; b < 3; ++b)
    if (input.GetMouseButton(b) || input.GetMouseButtonDown(b) || input.GetMouseButtonUp(b))
      _mouseSeen = true;
  if (mouse != _lastMouse) _mouseSeen = true;
  _lastMouse = mouse;
  if (_mouseSeen) {
    if (!FindPointer(kMousePointerId)) AddPointer(kMousePointerId);
    PointerState& p = *FindPointer(kMousePointerId);
    p.seen = true;
    ProcessPointer(p, mouse, input.GetMouseButtonDown(0), input.GetMouseButtonUp(0), false);
  }

  for (int i = 0; i < input.TouchCount(); ++i) {
    const Touch& t = input.GetTouch(i);
    // A finger with this id would share the mouse's state.
    if (t.fingerId == kMousePointerId) continue;
    const bool isNew = FindPointer(t.fingerId) == nullptr;
    if (isNew) AddPointer(t.fingerId);
    // Looked up after AddPointer, because growing the vector can move the states and leave an
    // earlier reference dangling.
    PointerState& p = *FindPointer(t.fingerId);
    p.seen = true;
    const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    // A touch that began and ended within one frame is a press and a release.
    const bool began = t.phase == TouchPhase::Began || (isNew && ended);
    ProcessPointer(p, t.position, began, ended, t.phase == TouchPhase::Canceled);
    // The state stays for the rest of the frame, so queries still see the touch that just ended;
    // the next Process drops it.
    if (ended) p.ended = true;
  }

  // Touches that vanished without ending (input cleared): cancel what they were doing.
  for (PointerState& p : _pointers)
    if (!p.seen && p.id != kMousePointerId) {
      Forget(p);
      p.id = INT32_MIN;
    }
  std::erase_if(_pointers, [](const PointerState& p) { return p.id == INT32_MIN; });
}

void EventSystem::ProcessPointer(PointerState& p, Vec2 position, bool pressed, bool released,
                                 bool canceled) {
  // A new pointer has no earlier position to measure from, so it gets an empty delta instead of a
  // jump.
  p.delta = p.hasPosition ? position - p.position : Vec2{};
  p.position = position;
  p.hasPosition = true;
  SceneObject* hit = RaycastTop(position);
  p.over = hit;
  UpdateHover(p, hit);
  // Press comes before Drag and Release, so a touch that begins and ends in one frame can still
  // give down, up and click.
  if (pressed) Press(p, hit);
  if (!p.drag.Unset()) Drag(p);
  if (released) {
    // Reads p.over again instead of using hit, because a receiver called above may have destroyed
    // that object.
    Release(p, p.over.Get(), canceled);
    // A lifted finger is no longer over anything (the mouse still is).
    if (p.id != kMousePointerId) UpdateHover(p, nullptr);
  }
}

void EventSystem::Press(PointerState& p, SceneObject* hit) {
  // A press that arrives while an older one is still open cancels that one first: its receiver
  // gets OnPointerUp but no click.
  if (!p.press.Unset() || p.dragging) Release(p, hit, true);
  p.pressPosition = p.position;
  p.eligibleForClick = true;
  p.dragging = false;

  // Pressing anything but the selected object (another element, or nothing) deselects.
  if (GetEventHandler<SelectionReceiver>(hit) != _selected.Get()) SetSelectedGameObject(nullptr);

  const PointerEvent event = MakeEvent(p);
  SceneObject* handler = ExecuteHierarchy<PointerDownReceiver>(
      hit, [&](PointerDownReceiver& r) { r.OnPointerDown(event); });
  // With no down receiver, the nearest click receiver is remembered instead, so an object that
  // only handles clicks can still match in Release.
  if (!handler) handler = GetEventHandler<PointerClickReceiver>(hit);
  p.press = handler;
  // The drag target is fixed at the press, so later moves go to it even when the pointer has left
  // it.
  p.drag = GetEventHandler<DragReceiver>(hit);
}

void EventSystem::Drag(PointerState& p) {
  SceneObject* target = p.drag.Get();
  // The handle was set but its object is gone, so the drag ends without an OnEndDrag.
  if (!target) {
    p.drag = nullptr;
    p.dragging = false;
    return;
  }
  if (!p.dragging) {
    // One receiver that declines the threshold is enough to start the drag at once.
    bool useThreshold = true;
    Execute<DragReceiver>(target, [&](DragReceiver& r) {
      if (!r.UseDragThreshold()) useThreshold = false;
    });
    const float moved = (p.position - p.pressPosition).Length();
    // With the default threshold of 10, a move of (6, 7) is about 9.2 long and waits, while (6, 8)
    // is exactly 10 and begins the drag.
    if (useThreshold && moved < dragThreshold) return;
    p.dragging = true;
    const PointerEvent begin = MakeEvent(p);
    Execute<DragReceiver>(target, [&](DragReceiver& r) { r.OnBeginDrag(begin); });
    // When the pressed object is also the drag target the press is kept, so a release over it can
    // still click.
    if (SceneObject* press = p.press.Get(); press != target) {
      // Another element took the pointer over: the press ends without a click.
      const PointerEvent up = MakeEvent(p);
      Execute<PointerUpReceiver>(press, [&](PointerUpReceiver& r) { r.OnPointerUp(up); });
      p.eligibleForClick = false;
      p.press = nullptr;
    }
  }
  // The frame that begins a drag also gets here, and its OnDrag carries that frame's delta alone,
  // not the whole distance from the press.
  if (p.delta.x != 0 || p.delta.y != 0) {
    const PointerEvent event = MakeEvent(p);
    Execute<DragReceiver>(target, [&](DragReceiver& r) { r.OnDrag(event); });
  }
}

void EventSystem::Release(PointerState& p, SceneObject* hit, bool canceled) {
  // Built before the fields below are reset, so the up, click and end-drag calls still see the
  // pressed object and the dragging flag.
  const PointerEvent event = MakeEvent(p);
  SceneObject* press = p.press.Get();
  if (press) Execute<PointerUpReceiver>(press, [&](PointerUpReceiver& r) { r.OnPointerUp(event); });
  // A click needs the pointer to come up over the object that took the press. Pressing a button
  // and sliding off it before letting go gives OnPointerUp only.
  if (!canceled && press && p.eligibleForClick &&
      GetEventHandler<PointerClickReceiver>(hit) == press)
    Execute<PointerClickReceiver>(press, [&](PointerClickReceiver& r) { r.OnPointerClick(event); });
  if (p.dragging)
    if (SceneObject* drag = p.drag.Get())
      Execute<DragReceiver>(drag, [&](DragReceiver& r) { r.OnEndDrag(event); });
  p.press = nullptr;
  p.drag = nullptr;
  p.dragging = false;
  p.eligibleForClick = false;
}

// Sends exits from the old element upwards and then enters from the new element upwards, both
// stopping below their nearest shared ancestor. Moving between two buttons of one panel exits the
// first and enters the second, while the panel hears nothing. Without a shared ancestor both walks
// run to the root.
void EventSystem::UpdateHover(PointerState& p, SceneObject* hit) {
  SceneObject* old = p.hovered.Get();
  if (old == hit) return;
  SceneObject* common = nullptr;
  if (old && hit)
    for (Transform* t = &old->GetTransform(); t; t = t->GetParent())
      if (hit->GetTransform().IsChildOf(*t)) {
        common = &t->GetSceneObject();
        break;
      }
  // During a move ProcessPointer has already set p.over, so exit receivers also find the new
  // element in pointerEnter.
  const PointerEvent event = MakeEvent(p);
  for (Transform* t = old ? &old->GetTransform() : nullptr; t && &t->GetSceneObject() != common;
       t = t->GetParent())
    Execute<PointerExitReceiver>(&t->GetSceneObject(),
                                 [&](PointerExitReceiver& r) { r.OnPointerExit(event); });
  p.hovered = hit;
  for (Transform* t = hit ? &hit->GetTransform() : nullptr; t && &t->GetSceneObject() != common;
       t = t->GetParent())
    Execute<PointerEnterReceiver>(&t->GetSceneObject(),
                                  [&](PointerEnterReceiver& r) { r.OnPointerEnter(event); });
}

// Winds up a pointer that is going away: an open press or drag ends as canceled, so it cannot
// click, and the hovered elements get their exits. After a normal release the press is already
// unset, so OnPointerUp is not sent twice.
void EventSystem::Forget(PointerState& p) {
  if (!p.press.Unset() || p.dragging) Release(p, nullptr, true);
  UpdateHover(p, nullptr);
  p.over = nullptr;
}

}  // namespace engine
