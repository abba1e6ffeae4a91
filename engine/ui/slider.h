#pragma once
// A value between a minimum and a maximum, set by code or by pressing and dragging along the
// slider. With wholeNumbers the value is rounded to integers. Every change of the value
// raises onValueChanged(value). The fill rectangle stretches from the start to the value;
// the handle sits at the value.

#include <vector>

#include "engine/core/event.h"
#include "engine/ui/persistent_call.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

class RectTransform;

class Slider final : public Selectable, public DragReceiver {
  BRAKKON_COMPONENT(Slider)

 public:
  enum class Direction : uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Direction direction = Direction::LeftToRight;
  /// Stretched from the start of the slider to the value (optional).
  Ref<RectTransform> fillRect;
  /// Placed at the value (optional). Pointer positions are measured along its parent's
  /// rectangle, else along the fill's parent, else along the slider itself.
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;
  /// Calls wired in the content file ("onValueChanged"; "dynamic" passes the new value).
  std::vector<PersistentCall> onValueChangedCalls;

  template <class F>
  static void DeclareFields(F& f) {
    Selectable::DeclareFields(f);
    f("direction", &Slider::direction);
    f("minValue", &Slider::_minValue);
    f("maxValue", &Slider::_maxValue);
    f("wholeNumbers", &Slider::_wholeNumbers);
    f("value", &Slider::_value);
    f("fillRect", &Slider::fillRect);
    f("handleRect", &Slider::handleRect);
    f("onValueChanged", &Slider::onValueChangedCalls);
  }

  float GetValue() const { return _value; }
  /// Clamped to the range (rounded with wholeNumbers); raises onValueChanged when it changed.
  /// Not-a-number is ignored.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  /// The value as a fraction of the range, in [0, 1] (0 for an empty range).
  float GetNormalizedValue() const;
  void SetNormalizedValue(float fraction);

  float GetMinValue() const { return _minValue; }
  float GetMaxValue() const { return _maxValue; }
  bool GetWholeNumbers() const { return _wholeNumbers; }
  /// Changing the range or rounding re-clamps the value (notifying when it moves).
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool whole);

  void Awake() override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;
  bool UseDragThreshold() const override { return false; }

  /// Moves the fill and handle to the value (the canvas does this at each layout).
  void UpdateVisuals();

 private:
  float Clamp(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(Vec2 screen);

  float _minValue = 0;
  float _maxValue = 1;
  bool _wholeNumbers = false;
  float _value = 0;
};

template <>
struct EnumNames<Slider::Direction> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 4> kNames = {"LeftToRight", "RightToLeft",
                                                             "BottomToTop", "TopToBottom"};
  static constexpr std::array<Slider::Direction, 4> kValues = {
      Slider::Direction::LeftToRight, Slider::Direction::RightToLeft,
      Slider::Direction::BottomToTop, Slider::Direction::TopToBottom};
};

}  // namespace engine
