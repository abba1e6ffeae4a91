/*
 * Enabling a joint registers it with the engine's physics system; disabling removes it again.
 */
#include "engine/physics/joint.h"

#include "engine/physics/physics_system.h"

namespace engine {

void Joint::OnEnable() {
  _system = &PhysicsSystem::Of(GetEngine());
  _system->Add(*this);
}

void Joint::OnDisable() {
  if (_system) _system->Remove(*this);
}

}  // namespace engine
