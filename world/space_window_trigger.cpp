/*
 * Turns a collider's exit into a mark on its weapon, which WeaponOf finds by climbing the parents
 * from the collider's object.
 */
#include "world/space_window_trigger.h"

#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "weapons/weapon.h"

namespace Brakkon {

Weapon* SpaceWindowTrigger::WeaponOf(engine::Collider& collider) {
  for (engine::Transform* t = &collider.GetTransform(); t; t = t->GetParent())
    if (Weapon* weapon = t->GetSceneObject().GetComponent<Weapon>()) return weapon;
  return nullptr;
}

void SpaceWindowTrigger::OnTriggerExit(engine::Collider& other) {
  Weapon* weapon = WeaponOf(other);
  // Further exits by a marked weapon, such as from its other colliders, write no second event.
  if (!weapon || weapon->InSpace) return;
  weapon->InSpace = true;
  engine::EventLog::Write("weapon_in_space", {{"weapon", weapon->GetSceneObject().GetName()}});
}

}  // namespace Brakkon
