/*
 * Combines the canvas groups above an interface element into one state, by collecting them on a
 * walk up the parents and applying them from the outermost down.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

CanvasGroupState CanvasGroup::Apply(const CanvasGroupState& parent) const {
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  if (ignoreParentGroups) return {a, interactable, blocksRaycasts};
  return {parent.alpha * a, parent.interactable && interactable,
          parent.blocksRaycasts && blocksRaycasts};
}

CanvasGroupState CanvasGroup::StateOf(const SceneObject& object) {
  // Walk up collecting groups, then fold them from the top down.
  const CanvasGroup* chain[32];
  int count = 0;
  for (const Transform* t = &object.GetTransform(); t && count < 32; t = t->GetParent()) {
    for (const auto& c : t->GetSceneObject().Components()) {
      auto* g = dynamic_cast<const CanvasGroup*>(c.get());
      if (g && g->IsActiveAndEnabled()) {
        chain[count++] = g;
        break;
      }
    }
    // A group that ignores its parents would discard whatever was folded before it, so the walk
    // can stop here.
    if (count > 0 && chain[count - 1]->ignoreParentGroups) break;
  }
  CanvasGroupState state;
  // With an outer alpha of 0.5 and an inner one of 0.4, the state's alpha goes 1, 0.5, 0.2.
  for (int i = count - 1; i >= 0; --i)
    state = chain[i]->Apply(state);
  return state;
}

}  // namespace engine
