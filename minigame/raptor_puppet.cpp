/*
 * Poses the raptor's limbs each frame from the values and triggers the player sets by name. The
 * setters only store a number or start a timer, where -1 means idle, and Update advances the
 * timers and turns the parts. The bite timer also drives play, since the jaws closing is what
 * calls Player::BiteCheck.
 */
#include "minigame/raptor_puppet.h"

#include <cmath>

#include "engine/core/engine.h"
#include "minigame/player.h"

namespace Raptor_Game {

void RaptorPuppet::SetBool(std::string_view name, bool value) {
  if (name == "Grounded") _grounded = value;
}

void RaptorPuppet::SetFloat(std::string_view name, float value) {
  if (name == "Speed")
    _speed = value;
  else if (name == "Fall")
    _fall = value;
}

void RaptorPuppet::SetTrigger(std::string_view name) {
  // A bite trigger during a bite is ignored, so the jaws finish first; a jump trigger restarts its
  // timer.
  if (name == "Bite" && _biteTime < 0) {
    _biteTime = 0;
    _bitten = false;
  } else if (name == "Jump") {
    _jumpTime = 0;
  }
}

void RaptorPuppet::ResetTrigger(std::string_view name) {
  if (name == "Jump") _jumpTime = -1;
}

void RaptorPuppet::Update() {
  const float dt = GetEngine().GetClock().DeltaTime();
  // Legs: a stride that quickens with speed; tucked up in the air.
  _phase += dt * (4 + 14 * _speed);
  // The swing reaches its full 35 degrees at a third of top speed; at 0.2 it is 21.
  const float stride = _grounded ? 35 * std::min(1.0f, _speed * 3) : 0;
  const float tuck = _grounded ? 0 : 25;
  if (engine::Transform* l = leftLeg.Get())
    l->SetLocalEulerAngles({0, 0, std::sin(_phase) * stride + tuck});
  if (engine::Transform* r = rightLeg.Get())
    r->SetLocalEulerAngles({0, 0, -std::sin(_phase) * stride + tuck});
  if (engine::Transform* t = tail.Get())
    t->SetLocalEulerAngles({0, 0, std::sin(_phase * 0.5f) * 6 - std::min(_fall, 10.0f)});
  // The body leans into a jump and bobs while running.
  if (engine::Transform* b = body.Get()) {
    float lean = 0;
    if (_jumpTime >= 0) {
      _jumpTime += dt;
      // The lean starts at 12 degrees and fades evenly over 0.4 s, so it is 6 after 0.2 s.
      lean = -12 * std::max(0.0f, 1 - _jumpTime / 0.4f);
      if (_jumpTime > 0.4f) _jumpTime = -1;
    }
    b->SetLocalEulerAngles({0, 0, lean});
    engine::Vec3 p = b->GetLocalPosition();
    p.y = _grounded ? std::fabs(std::sin(_phase)) * 0.08f * _speed : 0;
    b->SetLocalPosition(p);
  }
  // The bite: jaws open, snap shut (the bite lands), and the head comes back.
  float open = 0;
  if (_biteTime >= 0) {
    const float before = _biteTime;
    _biteTime += dt;
    open = _biteTime < kBiteCloses ? _biteTime / kBiteCloses : 0;
    // Testing for the crossing, not for an exact time, lands the bite even when a slow frame jumps
    // from 0.10 to 0.35 s; the timer is reset only afterwards.
    if (!_bitten && before < kBiteCloses && _biteTime >= kBiteCloses) {
      _bitten = true;
      if (Player* p = player.Get()) p->BiteCheck();
    }
    if (_biteTime >= kBiteLength) _biteTime = -1;
  }
  if (engine::Transform* j = jaw.Get()) j->SetLocalEulerAngles({0, 0, -40 * open});
  if (engine::Transform* h = head.Get()) h->SetLocalEulerAngles({0, 0, 15 * open});
}

}  // namespace Raptor_Game
