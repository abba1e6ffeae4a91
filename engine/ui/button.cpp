/*
 * Routes pointer clicks through Press, so pointer and scripted presses share one interactable
 * check.
 */
#include "engine/ui/button.h"

#include "engine/core/scene_object.h"

namespace engine {

void Button::Press() {
  if (!IsInteractable()) return;
  InvokeCalls(onClickCalls, {}, GetSceneObject().GetName());
  onClick.Raise();
}

void Button::OnPointerClick(const PointerEvent&) {
  Press();
}

}  // namespace engine
