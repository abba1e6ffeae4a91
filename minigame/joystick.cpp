/*
 * Turns a finger drag into a direction that other code reads from the static _movementDir.
 * OnPointerDown records where the finger landed, DragTo measures from there, and releasing or
 * disabling the stick zeroes the direction, which would otherwise outlive the object because it is
 * static.
 */
#include "minigame/joystick.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace Raptor_Game {

namespace {
constexpr float kShown = 0.2f;  // deflection at which an indicator points
constexpr float kIndicatorTravel = 60;
constexpr engine::Color kBlank{1, 1, 1, 0.25f};
constexpr engine::Color kPushed{0.98f, 0.62f, 0.18f, 1};
}  // namespace

void Joystick::Start() {
  const engine::Vec3 p = GetTransform().GetPosition();
  m_StartPos = {p.x, p.y};
  ShowIndicators({0, 0});
}

void Joystick::OnDisable() {
  _movementDir = {0, 0};
  pointerDown = false;
}

void Joystick::OnPointerDown(const engine::PointerEvent& event) {
  pointerDown = true;
  _offset = event.position - m_StartPos;
}

void Joystick::OnDrag(const engine::PointerEvent& event) {
  DragTo(event.position);
}

// Subtracting both _offset and m_StartPos leaves the travel since the finger landed. With a range
// of 100, a drag of (120, 160) has length 200, is cut to (60, 80) and gives (0.6, 0.8), so the
// direction's length never exceeds 1. A range of zero or less counts as 1 to avoid dividing by
// zero.
void Joystick::DragTo(engine::Vec2 pointer) {
  engine::Vec2 d = pointer - _offset - m_StartPos;
  d = {std::trunc(d.x), std::trunc(d.y)};  // whole pixels
  const float range = static_cast<float>(MovementRange > 0 ? MovementRange : 1);
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  if (length > range) d = {d.x * range / length, d.y * range / length};
  _movementDir = {d.x / range, d.y / range};
  ShowIndicators(_movementDir);
}

void Joystick::OnPointerUp(const engine::PointerEvent&) {
  _movementDir = {0, 0};
  pointerDown = false;
  ShowIndicators({0, 0});
}

void Joystick::ShowIndicators(engine::Vec2 d) {
  auto show = [](engine::Image* image, float value, engine::Vec2 axis) {
    if (!image) return;
    const float side = value > kShown ? 1.0f : (value < -kShown ? -1.0f : 0.0f);
    image->color = side == 0 ? kBlank : kPushed;
    if (auto* rect = image->GetSceneObject().GetComponent<engine::RectTransform>())
      rect->SetAnchoredPosition(
          {axis.x * side * kIndicatorTravel, axis.y * side * kIndicatorTravel});
  };
  show(_xStick.Get(), d.x, {1, 0});
  show(_yStick.Get(), d.y, {0, 1});
}

}  // namespace Raptor_Game
