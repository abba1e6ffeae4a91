#include "destruction/cereal.h"

#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "weapons/weapon.h"

namespace Brakkon {

void Cereal::OnCollisionEnter(const engine::Collision& collision) {
  if (_touched || !collision.gameObject) return;
  // The weapon may sit on the body whose child collider struck the box.
  const engine::SceneObject* body =
      collision.rigidbody ? &collision.rigidbody->GetSceneObject() : nullptr;
  if (collision.gameObject->GetComponent<Weapon>() || (body && body->GetComponent<Weapon>()))
    _touched = true;
}

}  // namespace Brakkon
