/*
 * Joins the 2D physics system on enabling, leaves it on disabling, and asks that system which body
 * a collider has.
 */
#include "engine/physics2d/collider2d.h"

#include "engine/physics2d/physics2d_system.h"

namespace engine {

void Collider2D::OnEnable() {
  _system = &Physics2DSystem::Of(GetEngine());
  _system->Add(*this);
}

void Collider2D::OnDisable() {
  if (_system) _system->Remove(*this);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const {
  return _system ? _system->BodyOf(*this) : nullptr;
}

}  // namespace engine
