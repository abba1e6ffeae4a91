#pragma once
// Routes the mouse and every touch to the interface. Each frame (right after input, when a
// UiSystem is installed) it lays out the canvases, finds the topmost raycast-target graphic
// under each pointer (canvas groups that do not block raycasts let pointers through), and
// sends enter / exit, down / up / click and drag notifications to the receivers on those
// elements (see pointer_event.h).
//
// Selection follows the usual toolkit rules: a pointer going down on an interactable
// selectable (button, toggle, slider) selects it; going down anywhere else (another element
// or nothing at all) clears the selection first. Releasing the pointer leaves the selection
// as it is, so a pressed button stays selected until the next press elsewhere.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/ui/pointer_event.h"

namespace engine {

class SceneObject;
class Input;

class EventSystem final : public Component {
  BRAKKON_COMPONENT(EventSystem)

 public:
  /// The mouse's pointer id (touches use their finger id).
  static constexpr int kMousePointerId = -1;

  /// Pixels a pointer must move from where it went down before a drag begins.
  float dragThreshold = 10.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("dragThreshold", &EventSystem::dragThreshold);
  }

  /// The most recently enabled event system that is still enabled, or nullptr.
  static EventSystem* Current();

  /// True when the mouse is over an interface element (a raycast-target graphic).
  bool IsPointerOverGameObject() const { return IsPointerOverGameObject(kMousePointerId); }
  /// True when the pointer with this id (finger id, or kMousePointerId) is over an interface
  /// element, as of this frame's processing. A touch still counts in the frame it ends.
  bool IsPointerOverGameObject(int pointerId) const;
  /// The topmost element under that pointer this frame, or nullptr.
  SceneObject* GetPointerTarget(int pointerId) const;
  /// True while that pointer drags something.
  bool IsPointerDragging(int pointerId) const;

  /// The selected interface object, or nullptr (also once it was destroyed).
  SceneObject* GetCurrentSelectedGameObject() const { return _selected.Get(); }
  /// Selects `object` (nullptr clears), telling the old and new objects' SelectionReceivers.
  /// Refused (logged) from inside another selection change.
  void SetSelectedGameObject(SceneObject* object);

  /// The topmost raycast-target element under a screen point (pixels), or nullptr. Uses the
  /// canvases' last layout.
  SceneObject* RaycastTop(Vec2 screen) const;
  /// Every element under the point, topmost first.
  void RaycastAll(Vec2 screen, std::vector<SceneObject*>& out) const;

  /// Lays out the canvases and handles this frame's pointers. Runs once per frame: the
  /// UiSystem calls it right after input; without one, this component's Update does.
  void Process();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct PointerState {
    int id = 0;
    Vec2 position;
    Vec2 delta;
    Vec2 pressPosition;
    Ref<SceneObject> over;     // topmost element this frame
    Ref<SceneObject> hovered;  // the element entered (enter / exit bookkeeping)
    Ref<SceneObject> press;    // receiver of the press
    Ref<SceneObject> drag;     // receiver of drags
    bool hasPosition = false;
    bool dragging = false;
    bool eligibleForClick = false;
    bool ended = false;  // a touch released this frame; dropped at the next frame
    bool seen = false;
  };

  void AddPointer(int id);
  PointerState* FindPointer(int id);
  const PointerState* FindPointer(int id) const;
  void ProcessPointer(PointerState& p, Vec2 position, bool pressed, bool released, bool canceled);
  void Press(PointerState& p, SceneObject* hit);
  void Drag(PointerState& p);
  void Release(PointerState& p, SceneObject* hit, bool canceled);
  void UpdateHover(PointerState& p, SceneObject* hit);
  void Forget(PointerState& p);
  PointerEvent MakeEvent(const PointerState& p) const;

  std::vector<PointerState> _pointers;
  Ref<SceneObject> _selected;
  uint64_t _processedFrame = 0;
  bool _mouseSeen = false;
  Vec2 _lastMouse;
  bool _selecting = false;
};

}  // namespace engine
