/*
 * Delivers a pointer notification to the content file's calls first, then to the listeners
 * subscribed in code.
 */
#include "engine/ui/pointer_events.h"

#include "engine/core/scene_object.h"

namespace engine {

void PointerEvents::Fire(const std::vector<PersistentCall>& calls,
                         Event<const PointerEvent&>& event, const PointerEvent& e) {
  InvokeCalls(calls, {}, GetSceneObject().GetName());
  event.Raise(e);
}

}  // namespace engine
