#include "characters/ragdoll_script.h"

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "platform/ragdoll_getup/ragdoll_get_up.h"
#include "world/room_controller.h"

namespace Brakkon {

void RagdollScript::Start() {
  _getUp = GetComponent<platform::RagdollGetUp>();
  std::vector<engine::RigidBody*> bodies;
  GetSceneObject().GetComponentsInChildren(bodies, true);
  for (engine::RigidBody* body : bodies)
    body->isKinematic = true;
}

void RagdollScript::Update() {
  if (!GetEngine().GetInput().GetKeyDown(engine::Key::Space)) return;
  // In the room scene the space key is slow motion's, and a dummy falling with it would
  // look like the slow motion's doing.
  if (RoomController::instance) return;
  if (platform::RagdollGetUp* getUp = _getUp.Get()) getUp->SetRagdolled(getUp->IsAnimated());
}

}  // namespace Brakkon
