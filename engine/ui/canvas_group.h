#pragma once
// Fades a whole part of the interface and controls whether it takes touches. Nested groups
// combine: alphas multiply, and a part is interactable (or blocks pointers) only when every
// group above it says so, up to a group that ignores its parents.

#include "engine/core/component.h"

namespace engine {

class SceneObject;

/// The combined effect of the canvas groups above an element.
struct CanvasGroupState {
  float alpha = 1.0f;
  /// Selectables react to pointers.
  bool interactable = true;
  /// Graphics are hit by pointers; when false, touches go through to what lies below.
  bool blocksRaycasts = true;
};

class CanvasGroup final : public Component {
  BRAKKON_COMPONENT(CanvasGroup)

 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  /// Starts afresh instead of combining with the groups above.
  bool ignoreParentGroups = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("alpha", &CanvasGroup::alpha);
    f("interactable", &CanvasGroup::interactable);
    f("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    f("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  }

  /// Folds this group into the state of the groups above it.
  CanvasGroupState Apply(const CanvasGroupState& parent) const;
  /// The combined state of the enabled groups on `object` and its ancestors.
  static CanvasGroupState StateOf(const SceneObject& object);
};

}  // namespace engine
