/*
 * Hands the component classes that dummies are built from to the engine's type registry, one call
 * per class, and keeps no state of its own.
 */
#include "characters/character_types.h"

#include "characters/breakable_character_joints.h"
#include "characters/character.h"
#include "characters/character_component.h"
#include "characters/character_data.h"
#include "characters/character_hit_splash.h"
#include "characters/ragdoll_body_part.h"
#include "characters/ragdoll_script.h"
#include "engine/core/type_info.h"
#include "platform/ragdoll_getup/ragdoll_get_up.h"

namespace Brakkon {

void RegisterCharacterTypes() {
  engine::ComponentTypes::Register<Character>();
  engine::ComponentTypes::Register<CharacterComponent>();
  engine::ComponentTypes::Register<CharacterData>();
  engine::ComponentTypes::Register<CharacterHitSplash>();
  engine::ComponentTypes::Register<BreakableCharacterJoints>();
  engine::ComponentTypes::Register<RagdollBodyPart>();
  engine::ComponentTypes::Register<RagdollScript>();
  // The blender comes from the platform code, but it sits on the same root object as Character, so
  // it is registered along with it.
  engine::ComponentTypes::Register<platform::RagdollGetUp>();
}

}  // namespace Brakkon
