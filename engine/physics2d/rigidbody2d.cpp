/*
 * Forwards a rigid body's calls to the physics system, which it first gets on enable. The pointer
 * stays after OnDisable; from then on the system's slot check makes velocity wait and drops
 * impulses.
 */
#include "engine/physics2d/rigidbody2d.h"

#include "engine/physics2d/physics2d_system.h"

namespace engine {

void Rigidbody2D::OnEnable() {
  _system = &Physics2DSystem::Of(GetEngine());
  _system->Add(*this);
}

void Rigidbody2D::OnDisable() {
  if (_system) _system->Remove(*this);
}

Vec2 Rigidbody2D::GetVelocity() const {
  return _system ? _system->Velocity(*this) : _pendingVelocity;
}

void Rigidbody2D::SetVelocity(Vec2 velocity) {
  if (_system)
    _system->SetVelocity(*this, velocity);
  else
    _pendingVelocity = velocity;
}

void Rigidbody2D::AddImpulse(Vec2 impulse) {
  if (_system) _system->AddImpulse(*this, impulse);
}

float Rigidbody2D::GetMass() const {
  return _system ? _system->Mass(*this) : 0.0f;
}

}  // namespace engine
