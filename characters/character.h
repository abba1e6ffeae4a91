#pragma once
// A jointed dummy: idles, flinches, falls as a ragdoll, gets up again or dies.

#include <string_view>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace Brakkon {

class Character : public engine::Component {
  BRAKKON_COMPONENT(Character)

 public:
  static constexpr std::string_view RagdollTag = "Ragdoll";
  static constexpr std::string_view RagdollComponentTag = "RagdollComponent";

  /// Falls over with no push.
  void TurnToRagdoll();
  void TurnToRagdoll(float force, const engine::Vec3& position, float distance, bool explosiveForce,
                     bool breakJointOnHit);
  /// An explosion reaching the character.
  void BlastRagdoll(float force, const engine::Vec3& position, float distance, float damage);
};

}  // namespace Brakkon
