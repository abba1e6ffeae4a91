/*
 * Finds the rectangle on a graphic's own object and hit-tests screen points against it; without
 * one, nothing is hit.
 */
#include "engine/ui/graphic.h"

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform* Graphic::GetRectTransform() const {
  return GetSceneObject().GetComponent<RectTransform>();
}

bool Graphic::Raycast(Vec2 screen) const {
  const RectTransform* rect = GetRectTransform();
  return rect && rect->ContainsScreenPoint(screen);
}

}  // namespace engine
