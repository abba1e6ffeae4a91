/*
 * Turns a press or drag on the pad into a knob position and a direction. OnEnable records the rest
 * point, DragTo measures every pointer position from it, and Update brings the knob back once the
 * pointer is up. The result goes into the static _movementDir, which all sticks share.
 */
#include "ui/joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"

namespace Brakkon {

namespace {
engine::Transform& Knob(const engine::Ref<engine::Transform>& knob, engine::Component& self) {
  if (engine::Transform* t = knob.Get()) return *t;
  return self.GetTransform();
}
}  // namespace

void Joystick::Awake() {
  // MovementRange is meant for a screen 2000 pixels wide: 100 becomes 120 at 2400.
  MovementRange *= static_cast<float>(engine::Screen::Width()) / 2000.0f;
}

void Joystick::OnEnable() {
  // The layout must be settled before the position is read, or the rest point would be stale.
  engine::Canvas::ForceUpdateCanvases();
  m_StartPos = GetTransform().GetPosition();
  Knob(knob, *this).SetPosition(m_StartPos);
  _movementDir = {0, 0, 0};
}

void Joystick::OnPointerDown(const engine::PointerEvent& event) {
  pointerDown = true;
  // Measured from the stick's centre, so a press off-centre deflects at once like a real stick.
  _offset = {0, 0};
  DragTo(event.position);
}

void Joystick::OnDrag(const engine::PointerEvent& event) {
  DragTo(event.position);
}

void Joystick::DragTo(engine::Vec2 pointer) {
  float dx = std::trunc(pointer.x - _offset.x - m_StartPos.x);
  float dy = std::trunc(pointer.y - _offset.y - m_StartPos.y);
  const float length = std::sqrt(dx * dx + dy * dy);
  // Limits the knob to a circle and keeps its direction: with a range of 100, (300, 400) becomes
  // (60, 80) and the deflection (0.6, 0.8).
  if (length > MovementRange && length > 0) {
    dx *= MovementRange / length;
    dy *= MovementRange / length;
  }
  Knob(knob, *this).SetPosition({m_StartPos.x + dx, m_StartPos.y + dy, m_StartPos.z});
  if (MovementRange > 0) {
    _movementDir.x = dx / MovementRange;
    _movementDir.y = dy / MovementRange;
  }
}

// The direction drops to zero at once, though the knob takes time to return. z is left alone, as
// MoveZ sets it.
void Joystick::OnPointerUp(const engine::PointerEvent&) {
  _movementDir.x = 0;
  _movementDir.y = 0;
  pointerDown = false;
}

void Joystick::Update() {
  if (pointerDown) return;
  engine::Transform& k = Knob(knob, *this);
  // Unscaled time keeps the return speed the same in slow motion. A 0.02 s frame covers a tenth of
  // the gap, and the clamp stops a frame over 0.2 s from overshooting.
  const float t = std::clamp(GetEngine().GetClock().UnscaledDeltaTime() * 5.0f, 0.0f, 1.0f);
  const engine::Vec3 p = k.GetPosition();
  k.SetPosition(p + (m_StartPos - p) * t);
}

}  // namespace Brakkon
