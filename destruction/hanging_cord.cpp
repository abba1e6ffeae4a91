/*
 * Gathers the rigid bodies of the direct children once in Awake, then caps the speed of the awake
 * ones in FixedUpdate.
 */
#include "destruction/hanging_cord.h"

#include <algorithm>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"

namespace Brakkon {

void HangingCord::Awake() {
  _links.clear();
  engine::Transform& t = GetTransform();
  for (int i = 0; i < t.GetChildCount(); ++i)
    if (auto* body = t.GetChild(i)->GetSceneObject().GetComponent<engine::RigidBody>())
      _links.emplace_back(body);
}

void HangingCord::FixedUpdate() {
  const float most = _mostSpeed;
  for (const engine::Ref<engine::RigidBody>& ref : _links) {
    engine::RigidBody* link = ref.Get();
    if (!link || link->IsSleeping()) continue;
    const engine::Vec3 v = link->GetVelocity();
    const float speed = v.Length();
    // Scaling the whole vector keeps its direction: at 20 m/s with a limit of 5, the factor is
    // 0.25.
    if (speed > most) link->SetVelocity(v * (most / speed));
  }
}

float HangingCord::LowestPoint() const {
  float lowest = std::numeric_limits<float>::infinity();
  // Links that no longer exist are skipped, so infinity also comes back when none is left.
  for (const engine::Ref<engine::RigidBody>& ref : _links)
    if (const engine::RigidBody* link = ref.Get())
      lowest = std::min(lowest, link->GetTransform().GetPosition().y);
  return lowest;
}

}  // namespace Brakkon
