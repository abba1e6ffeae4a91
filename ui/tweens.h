#pragma once
// Tweens of the pop-up windows. A WindowTween grows its frame from the closed size to the
// open size (height first, then width) and then asks its ScaleTween to pop the contents in
// one after another; closing shrinks the contents together, then the width, then the height.
// Both run in real time, so they keep their speed in slow motion. A trigger that arrives
// while either animation runs is dropped.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/vec.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_button.h"

namespace Tweening {

/// A curve from progress 0..1 to a scale factor.
enum class Curve : int32_t { Linear = 0, EaseOutBack = 1, EaseIn = 2 };
float Evaluate(Curve curve, float t);

class Tween : public engine::Component {
 public:
  enum class CurrentState : int32_t { Expand = 0, Idle = 1, Shrink = 2 };

  /// Seconds the first opening of a ScaleTween waits.
  float delayTransition = 0;

  virtual void TriggerTransition(bool close) = 0;
  virtual void CheckTween(float realSeconds) = 0;
  virtual bool CheckIdle() const { return false; }
  virtual bool CheckOpen() const { return false; }
};

class ScaleTween : public Tween {
  BRAKKON_COMPONENT(ScaleTween)

 public:
  /// Stagger: object i starts i * length / count seconds after the trigger; 0: together.
  float length = 0;
  std::vector<engine::Ref<engine::Transform>> objectsToTween;
  Curve scaleInCurve = Curve::EaseOutBack;
  Curve scaleOutCurve = Curve::Linear;
  CurrentState currentState = CurrentState::Idle;
  bool scaleIn = false;
  std::vector<float> transition;
  float time = 0;

  /// Called when objectsToTween is filled from code.
  void ResetProgress();
  void TriggerTransition(bool close) override;
  void CheckTween(float realSeconds) override;
  bool CheckIdle() const override { return currentState == CurrentState::Idle; }
  bool CheckOpen() const override { return scaleIn; }

  void Awake() override;
  void Update() override;

 private:
  void GoIdle();
  void SetButtonsInteractable(bool on);
};

class WindowTween : public Tween {
  BRAKKON_COMPONENT(WindowTween)

 public:
  float tweenSpeed = 7500;
  /// The frame's full open size (canvas units).
  engine::Vec2 rectSize{600, 400};
  CurrentState currentState = CurrentState::Idle;
  engine::Ref<ScaleTween> scaleTween;
  engine::Vec2 startScale{0, 0};
  engine::Vec2 currentScale{0, 0};
  engine::Ref<engine::RectTransform> rect;
  bool scaleIn = false;
  bool scaleY = true;

  /// Raised when the window has become fully open or fully closed (true: open).
  engine::Event<bool> onSettled;

  void TriggerTransition(bool close) override;
  void CheckTween(float realSeconds) override;
  bool CheckIdle() const override { return currentState == CurrentState::Idle; }
  bool CheckOpen() const override { return scaleIn; }
  /// Open or opening.
  bool IsOpen() const { return scaleIn; }

  void Awake() override;
  void Update() override;
};

/// A button that opens or closes a window.
class UIButtonTriggerTween : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonTriggerTween)

 public:
  static inline engine::Event<> onExitTweenE;
  engine::Ref<WindowTween> windowTween;
  /// This is the window's close button.
  bool exitTween = false;

  void OnButtonPressed() override;
};

}  // namespace Tweening
