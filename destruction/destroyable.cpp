#include "destruction/destroyable.h"

namespace Brakkon {

void Destroyable::ApplyDamage(const engine::Vec3&, float) {}
void Destroyable::DestroyDestroyable() {}

}  // namespace Brakkon
