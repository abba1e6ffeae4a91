/*
 * Keeps a number inside a range and ties it to a fill, a handle and the pointer. The setters and
 * pointer input all end in Set, which clamps, stores, updates the visuals and then notifies, but
 * only on a real change. A pointer position becomes a fraction of the track first and a value
 * second. UpdateVisuals writes anchors only, so the parts themselves move when they are next laid
 * out.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
bool Horizontal(Slider::Direction d) {
  return d == Slider::Direction::LeftToRight || d == Slider::Direction::RightToLeft;
}
bool Reversed(Slider::Direction d) {
  return d == Slider::Direction::RightToLeft || d == Slider::Direction::TopToBottom;
}
}  // namespace

float Slider::Clamp(float v) const {
  // A range given the wrong way round still has its two ends.
  const float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
  v = std::clamp(v, lo, hi);
  if (_wholeNumbers) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) return;
  const float clamped = Clamp(v);
  // Stopping on an equal value also ends the loop when a listener sets the value it was just
  // given. Listeners run after the store, so GetValue already returns the new number to them.
  if (clamped == _value) return;
  _value = clamped;
  UpdateVisuals();
  if (!notify) return;
  ActionValue changed;
  changed.kind = ActionArg::Float;
  changed.floatValue = _value;
  InvokeCalls(onValueChangedCalls, changed, GetSceneObject().GetName());
  onValueChanged.Raise(_value);
}

void Slider::SetValue(float value) {
  Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
  Set(value, false);
}

float Slider::GetNormalizedValue() const {
  if (mathf::Approximately(_minValue, _maxValue)) return 0;
  // Signed differences make a backwards range work: from 10 to 0, the value 7.5 gives -2.5 / -10 =
  // 0.25.
  return mathf::Clamp01((_value - _minValue) / (_maxValue - _minValue));
}

void Slider::SetNormalizedValue(float fraction) {
  if (std::isnan(fraction)) return;
  SetValue(_minValue + (_maxValue - _minValue) * mathf::Clamp01(fraction));
}

void Slider::SetMinValue(float v) {
  if (std::isnan(v)) return;
  _minValue = v;
  SetValue(_value);
  // SetValue returns early when the value still fits, yet its fraction may have changed: 5 in
  // 0..10 sits at 0.5, and at 0.25 once the maximum is 20.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  if (std::isnan(v)) return;
  _maxValue = v;
  SetValue(_value);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
  _wholeNumbers = whole;
  SetValue(_value);
}

void Slider::Awake() {
  Selectable::Awake();
  // Content may hold a value outside its range: bring it in without a notification.
  _value = std::isnan(_value) ? Clamp(_minValue) : Clamp(_value);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const float t = GetNormalizedValue();
  const bool horizontal = Horizontal(direction), reversed = Reversed(direction);
  const int axis = horizontal ? 0 : 1;
  auto set = [axis](Vec2& v, float value) { (axis == 0 ? v.x : v.y) = value; };
  // Only the anchors on the slider's axis change; the other axis keeps its own. At t = 0.3 a
  // reversed fill spans 0.7 to 1 and the handle sits at 0.7.
  if (RectTransform* fill = fillRect.Get()) {
    Vec2 lo = fill->anchorMin, hi = fill->anchorMax;
    set(lo, reversed ? 1.0f - t : 0.0f);
    set(hi, reversed ? 1.0f : t);
    fill->anchorMin = lo;
    fill->anchorMax = hi;
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vec2 lo = handle->anchorMin, hi = handle->anchorMax;
    const float at = reversed ? 1.0f - t : t;
    set(lo, at);
    set(hi, at);
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

void Slider::SetFromPointer(Vec2 screen) {
  const RectTransform* area = nullptr;
  // The parent serves as the track because the handle and fill themselves move with the value.
  for (RectTransform* part : {handleRect.Get(), fillRect.Get()}) {
    if (!part) continue;
    if (Transform* parent = part->GetTransform().GetParent())
      area = parent->GetSceneObject().GetComponent<RectTransform>();
    if (area) break;
  }
  if (!area) area = GetSceneObject().GetComponent<RectTransform>();
  if (!area || !area->HasLayout()) return;
  const Rect r = area->GetWorldRect();
  const bool horizontal = Horizontal(direction);
  const float length = horizontal ? r.width : r.height;
  if (length <= 0) return;
  // On a track starting at x = 100 and 200 wide, a press at 150 gives 0.25, or 0.75 when the
  // direction is reversed.
  float t = horizontal ? (screen.x - r.x) / r.width : (screen.y - r.y) / r.height;
  t = mathf::Clamp01(t);
  if (Reversed(direction)) t = 1.0f - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& event) {
  Selectable::OnPointerDown(event);
  // The base handler reports nothing back when it ignores a press, so the test is repeated before
  // the value is touched.
  if (!IsInteractable()) return;
  SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEvent& event) {
  if (!IsInteractable()) return;
  SetFromPointer(event.position);
}

}  // namespace engine
