/*
 * Animates pop-up windows with two state machines, each stepped from Update until it is Idle
 * again. TriggerTransition flips scaleIn and picks Expand or Shrink; CheckTween advances one frame
 * and detects the end. WindowTween triggers its ScaleTween once the frame has its full size, and
 * on closing triggers it first and holds the frame still until the contents are idle. Since
 * scaleIn changes at the trigger, it tells the direction, not that the movement is over.
 */
#include "ui/tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"

namespace Tweening {

namespace {
constexpr float kContentSpeed = 6.0f;  // each object takes 1/6 s
// Compared with a squared distance, so it stands for a distance of 0.00001.
constexpr float kSettled = 1e-10f;

float RealSeconds(const engine::Component& c) {
  return c.GetEngine().GetClock().UnscaledDeltaTime();
}

float SquaredDistance(engine::Vec2 a, engine::Vec2 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
}  // namespace

float Evaluate(Curve curve, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (curve) {
    // Overshoots before it settles: t = 0 gives 0, t = 0.5 about 1.09 and t = 1 exactly 1, so
    // contents swell slightly past full size.
    case Curve::EaseOutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
      const float u = t - 1.0f;
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
    case Curve::EaseIn:
      return t * t;
    case Curve::Linear:
      break;
  }
  return t;
}

// ---- ScaleTween ----

void ScaleTween::Awake() {
  ResetProgress();
}

void ScaleTween::ResetProgress() {
  transition.assign(objectsToTween.size(), 0.0f);
}

void ScaleTween::Update() {
  if (currentState != CurrentState::Idle) CheckTween(RealSeconds(*this));
}

void ScaleTween::SetButtonsInteractable(bool on) {
  for (const auto& t : objectsToTween)
    if (engine::Transform* transform = t.Get())
      if (auto* button = transform->GetSceneObject().GetComponent<engine::Button>())
        button->interactable = on;
}

// `close` only rules out closing what is already closed; otherwise scaleIn decides, so a trigger
// with false on open contents shrinks them.
void ScaleTween::TriggerTransition(bool close) {
  if (currentState != CurrentState::Idle) return;
  if (close && !scaleIn) return;
  // Objects added since the last reset have no progress entry, and CheckTween indexes both lists
  // together.
  if (transition.size() != objectsToTween.size()) ResetProgress();
  time = 0;
  if (!scaleIn) {
    scaleIn = true;
    for (const auto& t : objectsToTween)
      if (engine::Transform* transform = t.Get()) transform->GetSceneObject().SetActive(true);
    currentState = CurrentState::Expand;
  } else {
    scaleIn = false;
    SetButtonsInteractable(false);
    currentState = CurrentState::Shrink;
  }
}

void ScaleTween::CheckTween(float realSeconds) {
  if (delayTransition > 0) {
    delayTransition -= realSeconds;
    return;
  }
  const size_t count = objectsToTween.size();
  // With no objects the loop below could never reach its end condition, and the window waiting for
  // CheckIdle would stay stuck.
  if (count == 0) {
    GoIdle();
    return;
  }
  const float step = kContentSpeed * realSeconds;
  for (size_t i = 0; i < count && currentState != CurrentState::Idle; ++i) {
    // `time` counts in object indices. With length 0.6 and three objects it grows by 5 a second,
    // so object 1 starts after 0.2 s and object 2 after 0.4 s. Shrinking ignores the stagger.
    if (length > 0 && scaleIn && time < static_cast<float>(i)) continue;
    engine::Transform* transform = objectsToTween[i].Get();
    if (currentState == CurrentState::Shrink) {
      transition[i] = std::clamp(transition[i] - step, 0.0f, 1.0f);
      const float s = Evaluate(scaleOutCurve, transition[i]);
      if (transform) transform->SetLocalScale({s, s, s});
      if (i + 1 == count && transition[i] <= 0) GoIdle();
    } else {
      transition[i] = std::clamp(transition[i] + step, 0.0f, 1.0f);
      const float s = Evaluate(scaleInCurve, transition[i]);
      if (transform) transform->SetLocalScale({s, s, s});
      // The last object ends the tween for all: none starts later, so the others are at full
      // progress by then.
      if (i + 1 == count && transition[i] == 1.0f) GoIdle();
    }
  }
  if (length > 0) time += realSeconds * (static_cast<float>(count) / length);
}

void ScaleTween::GoIdle() {
  currentState = CurrentState::Idle;
  // TriggerTransition has already flipped scaleIn, so true means an opening has just ended.
  // Buttons work only from here on, and shrunk objects are switched off.
  if (scaleIn) {
    SetButtonsInteractable(true);
  } else {
    for (const auto& t : objectsToTween)
      if (engine::Transform* transform = t.Get()) transform->GetSceneObject().SetActive(false);
  }
}

// ---- WindowTween ----

void WindowTween::Awake() {
  if (!scaleTween) scaleTween = GetComponent<ScaleTween>();
  if (!rect) rect = GetComponent<engine::RectTransform>();
  // The size the frame has at Awake becomes its closed size, the lower limit of each later step.
  if (engine::RectTransform* r = rect.Get()) startScale = r->sizeDelta;
  currentScale = startScale;
}

void WindowTween::Update() {
  if (currentState != CurrentState::Idle) CheckTween(RealSeconds(*this));
}

void WindowTween::TriggerTransition(bool /*close*/) {
  if (currentState != CurrentState::Idle) return;
  ScaleTween* contents = scaleTween.Get();
  // The frame can be idle while its contents are still popping in; a trigger then is dropped too.
  if (contents && !contents->CheckIdle()) return;
  if (scaleIn) {
    scaleIn = false;
    if (contents) contents->TriggerTransition(true);
    currentState = CurrentState::Shrink;
  } else {
    scaleIn = true;
    currentState = CurrentState::Expand;
  }
}

void WindowTween::CheckTween(float realSeconds) {
  ScaleTween* contents = scaleTween.Get();
  if (contents && !contents->CheckIdle()) return;
  const float step = realSeconds * tweenSpeed;
  if (currentState == CurrentState::Expand) {
    // scaleY selects the side that moves. With the default speed and open size, a closed size of
    // (0, 0) and frames of 1/60 s, a step is 125: the height takes four frames to reach 400, then
    // the width five to reach 600.
    if (scaleY) {
      currentScale.y = std::clamp(currentScale.y + step, startScale.y, rectSize.y);
      if (currentScale.y == rectSize.y) scaleY = false;
    } else {
      currentScale.x = std::clamp(currentScale.x + step, startScale.x, rectSize.x);
    }
    if (SquaredDistance(currentScale, rectSize) < kSettled) {
      currentState = CurrentState::Idle;
      if (contents) contents->TriggerTransition(false);
      // The frame is complete at this point, but the contents have only just been told to appear.
      onSettled.Raise(true);
    }
  } else if (currentState == CurrentState::Shrink) {
    if (scaleY) {
      currentScale.y = std::clamp(currentScale.y - step, startScale.y, rectSize.y);
    } else {
      currentScale.x = std::clamp(currentScale.x - step, startScale.x, rectSize.x);
      // Hands over to the height, and leaves the flag ready for the next opening, which starts
      // with the height.
      if (currentScale.x == startScale.x) scaleY = true;
    }
    if (SquaredDistance(currentScale, startScale) < kSettled) {
      currentState = CurrentState::Idle;
      onSettled.Raise(false);
    }
  }
  if (engine::RectTransform* r = rect.Get()) r->sizeDelta = currentScale;
}

// ---- UIButtonTriggerTween ----

void UIButtonTriggerTween::OnButtonPressed() {
  // Raised before the window is asked to move, so listeners hear of the press even if the trigger
  // is then dropped.
  if (exitTween) onExitTweenE.Raise();
  ::UIButton::OnButtonPressed();
  if (WindowTween* window = windowTween.Get()) window->TriggerTransition(exitTween);
}

}  // namespace Tweening
