#include "characters/character.h"

namespace Brakkon {

void Character::TurnToRagdoll() {}
void Character::TurnToRagdoll(float, const engine::Vec3&, float, bool, bool) {}
void Character::BlastRagdoll(float, const engine::Vec3&, float, float) {}

}  // namespace Brakkon
