/*
 * Turns swipes on a pad into velocity offsets for Drone::flying. Drags and the scripted Hold go
 * through DragTo, which sets the targets _newSpeed and _newSpeedX, while Lift zeroes them;
 * FixedUpdate then eases the drone's velocities towards these targets. m_StartPos and newPos keep
 * the press and the limited swipe in screen pixels, and ShowFeedback places the marks from them.
 */
#include "ui/swipe_control.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_factory.h"
#include "weapons/drone.h"

namespace Brakkon {

namespace {
/// Eases `value` towards `target` by `t` (0..1); a value left within 0.01 of a zero target
/// snaps to it, so a released pad really stops the drone's drift.
float EaseOffset(float value, float target, float t) {
  if (value == 0 && target == 0) return 0;
  // Covers the fraction t of the gap that is left: from 0 towards 1 with t = 0.2 the value goes to
  // 0.2, then 0.36. The clamp keeps a long step from overshooting.
  value += (target - value) * std::clamp(t, 0.0f, 1.0f);
  if (target == 0 && value > -0.01f && value < 0.01f) value = 0;
  return value;
}
void SetShown(const engine::Ref<engine::Image>& image, bool shown) {
  if (engine::Image* i = image.Get()) i->GetSceneObject().SetActive(shown);
}
}  // namespace

void SwipeControl::OnEnable() {
  instance = this;
  Lift();
}

void SwipeControl::Start() {
  ShowFeedback();
}

void SwipeControl::OnDisable() {
  // A pad disabled in mid-press must not leave its last targets pulling at the drone.
  Lift();
}

void SwipeControl::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

void SwipeControl::OnPointerDown(const engine::PointerEvent& event) {
  _pressed = true;
  m_StartPos = {event.position.x, event.position.y, 0};
  newPos = {0, 0, 0};
  ShowFeedback();
}

void SwipeControl::OnDrag(const engine::PointerEvent& event) {
  DragTo(event.position);
}

void SwipeControl::DragTo(engine::Vec2 pointer) {
  // Truncation goes towards zero, so a movement of less than one pixel counts as none.
  float dx = _useX ? std::trunc(pointer.x - m_StartPos.x) : 0;
  float dy = _useY ? std::trunc(pointer.y - m_StartPos.y) : 0;
  // At least 1, because the range is a divisor below.
  const float range = static_cast<float>(std::max<int32_t>(1, _movementRange));
  const float length = std::sqrt(dx * dx + dy * dy);
  // Limits the swipe to a circle and keeps its direction. With range 100, a drag of (300, 400) has
  // length 500 and becomes (60, 80), giving offsets of 0.6 and 0.8.
  if (length > range) {
    dx *= range / length;
    dy *= range / length;
  }
  newPos = {dx, dy, 0};
  _newSpeed = dy / range;
  _newSpeedX = dx / range;
  ShowFeedback();
}

void SwipeControl::OnPointerUp(const engine::PointerEvent&) {
  Lift();
}

void SwipeControl::Hold(float dx, float dy) {
  dx = std::clamp(dx, -1.0f, 1.0f);
  dy = std::clamp(dy, -1.0f, 1.0f);
  if (dx == 0 && dy == 0) {
    Lift();
    return;
  }
  // Brings the layout up to date before the pad's rectangle is read for its centre.
  engine::Canvas::ForceUpdateCanvases();
  engine::Vec3 centre = GetTransform().GetPosition();
  if (const auto* rect = GetComponent<engine::RectTransform>()) {
    const engine::Rect r = rect->GetWorldRect();
    centre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f, centre.z};
  }
  const float range = static_cast<float>(_movementRange);
  _pressed = true;
  m_StartPos = centre;
  DragTo({centre.x + dx * range, centre.y + dy * range});
}

// Clears only the targets; the drone's own velocities fall back over the following FixedUpdate
// calls.
void SwipeControl::Lift() {
  _pressed = false;
  _newSpeed = 0;
  _newSpeedX = 0;
  newPos = {0, 0, 0};
  ShowFeedback();
}

void SwipeControl::FixedUpdate() {
  Drone* drone = Drone::flying.Get();
  if (!drone) return;
  // A step of 0.02 s gives t = 0.2, a fifth of the remaining gap; from 0.1 s on the whole gap
  // closes in one step.
  const float t = GetEngine().GetClock().DeltaTime() * 10;
  drone->verticalVelocity = EaseOffset(drone->verticalVelocity, _newSpeed, t);
  drone->horizontalVelocity = EaseOffset(drone->horizontalVelocity, _newSpeedX, t);
}

void SwipeControl::Update() {
  if (_pressed) ShowFeedback();
}

void SwipeControl::ShowFeedback() {
  if (engine::Image* p = pad.Get()) p->color = _pressed ? pressedColour : idleColour;
  SetShown(startMark, _pressed);
  if (_pressed)
    if (engine::Image* mark = startMark.Get()) mark->GetTransform().SetPosition(m_StartPos);
  for (int i = 0; i < kTraceDots; ++i) {
    engine::Image* dot = trace[static_cast<size_t>(i)].Get();
    if (!dot) continue;
    // The dots spread evenly from the press to the finger; none while the finger is still.
    const bool shown = _pressed && (newPos.x != 0 || newPos.y != 0);
    dot->GetSceneObject().SetActive(shown);
    if (!shown) continue;
    // Six dots sit at 1/6, 2/6 and so on up to 6/6 of newPos. As newPos is limited to the range,
    // the last dot stops at the edge when the finger goes further.
    const float f = static_cast<float>(i + 1) / kTraceDots;
    dot->GetTransform().SetPosition(m_StartPos + newPos * f);
  }
}

namespace ui {

// The swipe range is scaled from a screen 1080 pixels high: a pad of height 400 gets 160 pixels
// there and 320 on a screen of 2160, and never less than 1.
SwipeControl* MakeSwipePad(engine::SceneObject& parent, engine::Vec2 size) {
  engine::Image* pad = MakePanel(parent, "Swipe Pad", {{0, 0}, {0, 0}, {0, 0}, size});
  auto* swipe = pad->GetSceneObject().AddComponent<SwipeControl>();
  // A full offset a little under half the pad's height, on every screen.
  swipe->_movementRange = std::max(
      1, static_cast<int32_t>(0.4f * size.y * static_cast<float>(engine::Screen::Height()) / 1080));
  swipe->pad = pad;
  pad->color = swipe->idleColour;
  const engine::Color mark{1, 1, 1, 0.8f};
  swipe->startMark =
      MakeIcon(pad->GetSceneObject(), "Swipe Start", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {44, 44}},
               engine::Sprites::Find("Ring"), mark);
  for (int i = 0; i < SwipeControl::kTraceDots; ++i) {
    const bool finger = i == SwipeControl::kTraceDots - 1;
    // The trail grows towards the finger: 18, 21, 24, 27 and 30 units, then 70 for the last dot.
    const float d = finger ? 70.0f : 18.0f + 3.0f * static_cast<float>(i);
    swipe->trace[static_cast<size_t>(i)] =
        MakeIcon(pad->GetSceneObject(), "Swipe Trace " + std::to_string(i),
                 {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {d, d}}, engine::Sprites::Find("Circle"),
                 finger ? swipe->pressedColour : mark);
  }
  if (engine::Image* fingerDot = swipe->trace.back().Get())
    fingerDot->color = {swipe->pressedColour.r, swipe->pressedColour.g, swipe->pressedColour.b,
                        0.9f};
  // The marks did not exist yet when the component was added, so this is the first refresh that
  // can hide them.
  swipe->ShowFeedbackNow();
  return swipe;
}

}  // namespace ui

}  // namespace Brakkon
