#pragma once
// Makes the character components known to content files by name.

namespace Brakkon {

/// Registers Character, CharacterComponent, CharacterData, BreakableCharacterJoints,
/// RagdollBodyPart, RagdollScript and the get-up blender (RagdollGetUp). Call once at
/// start-up, before content loads.
void RegisterCharacterTypes();

}  // namespace Brakkon
