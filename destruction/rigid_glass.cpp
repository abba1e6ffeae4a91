#include "destruction/rigid_glass.h"

namespace Brakkon {

void RigidGlass::GlassHit(const engine::Vec3&, float) {}
void RigidGlass::ShatterGlass() {}

}  // namespace Brakkon
