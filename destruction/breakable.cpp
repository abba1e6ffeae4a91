#include "destruction/breakable.h"

namespace Brakkon {

void Breakable::Break() {}
void Breakable::Break(float) {}
void Breakable::Break(float, float, const engine::Vec3&) {}
bool Breakable::CheckForce(float) {
  return false;
}

}  // namespace Brakkon
