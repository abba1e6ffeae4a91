/*
 * Awake copies the two strengths once onto each character joint in the hierarchy, switched-off
 * objects included; joints added later keep their own.
 */
#include "characters/breakable_character_joints.h"

#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/character_joint.h"

namespace Brakkon {

void BreakableCharacterJoints::Awake() {
  std::vector<engine::CharacterJoint*> joints;
  GetSceneObject().GetComponentsInChildren(joints, true);
  for (engine::CharacterJoint* joint : joints) {
    joint->breakForce = breakForce;
    joint->breakTorque = breakTorque;
  }
}

}  // namespace Brakkon
