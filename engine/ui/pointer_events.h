/*
 * Republishes the pointer callbacks of one element so that other components can react without
 * being receivers themselves. Each kind of notification has an event for code and a list of calls
 * for content files, and its override hands both to Fire. A new kind therefore needs four matching
 * pieces: the event, the list, the field entry and the override.
 */
#pragma once
// Pointer notifications of one element as events that other components subscribe to (for
// instance a fire button's down and up): put it on the element and subscribe to the events
// that matter.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/persistent_call.h"
#include "engine/ui/pointer_event.h"

namespace engine {

// Being a receiver does not depend on having subscribers, so the nearest-receiver rule for presses
// and clicks stops at this element even when nothing listens. UseDragThreshold is not overridden,
// so drags begin only past the threshold.
class PointerEvents final : public Component,
                            public PointerDownReceiver,
                            public PointerUpReceiver,
                            public PointerClickReceiver,
                            public PointerEnterReceiver,
                            public PointerExitReceiver,
                            public DragReceiver {
  BRAKKON_COMPONENT(PointerEvents)

 public:
  // Listeners get the event by reference; its object pointers must not be kept after the call.
  Event<const PointerEvent&> onPointerDown;
  Event<const PointerEvent&> onPointerUp;
  Event<const PointerEvent&> onPointerClick;
  Event<const PointerEvent&> onPointerEnter;
  Event<const PointerEvent&> onPointerExit;
  Event<const PointerEvent&> onBeginDrag;
  Event<const PointerEvent&> onDrag;
  Event<const PointerEvent&> onEndDrag;
  /// Calls wired in the content file under the same names ("onPointerDown", ...).
  std::vector<PersistentCall> onPointerDownCalls;
  std::vector<PersistentCall> onPointerUpCalls;
  std::vector<PersistentCall> onPointerClickCalls;
  std::vector<PersistentCall> onPointerEnterCalls;
  std::vector<PersistentCall> onPointerExitCalls;
  std::vector<PersistentCall> onBeginDragCalls;
  std::vector<PersistentCall> onDragCalls;
  std::vector<PersistentCall> onEndDragCalls;

  template <class F>
  static void DeclareFields(F& f) {
    // The key drops the "Calls" suffix and fills the list, not the event of the same name, which
    // is reached only from code.
    f("onPointerDown", &PointerEvents::onPointerDownCalls);
    f("onPointerUp", &PointerEvents::onPointerUpCalls);
    f("onPointerClick", &PointerEvents::onPointerClickCalls);
    f("onPointerEnter", &PointerEvents::onPointerEnterCalls);
    f("onPointerExit", &PointerEvents::onPointerExitCalls);
    f("onBeginDrag", &PointerEvents::onBeginDragCalls);
    f("onDrag", &PointerEvents::onDragCalls);
    f("onEndDrag", &PointerEvents::onEndDragCalls);
  }

  void OnPointerDown(const PointerEvent& e) override { Fire(onPointerDownCalls, onPointerDown, e); }
  void OnPointerUp(const PointerEvent& e) override { Fire(onPointerUpCalls, onPointerUp, e); }
  void OnPointerClick(const PointerEvent& e) override {
    Fire(onPointerClickCalls, onPointerClick, e);
  }
  void OnPointerEnter(const PointerEvent& e) override {
    Fire(onPointerEnterCalls, onPointerEnter, e);
  }
  void OnPointerExit(const PointerEvent& e) override { Fire(onPointerExitCalls, onPointerExit, e); }
  void OnBeginDrag(const PointerEvent& e) override { Fire(onBeginDragCalls, onBeginDrag, e); }
  void OnDrag(const PointerEvent& e) override { Fire(onDragCalls, onDrag, e); }
  void OnEndDrag(const PointerEvent& e) override { Fire(onEndDragCalls, onEndDrag, e); }

 private:
  // The calls run with an empty event value, so "dynamic" has no value to pass on here; only
  // listeners in code see the PointerEvent.
  void Fire(const std::vector<PersistentCall>& calls, Event<const PointerEvent&>& event,
            const PointerEvent& e);
};

}  // namespace engine
