#include "destruction/breakable_surface.h"

namespace Brakkon {

void BreakableSurface::Break(const engine::Vec3&, const engine::Vec3&, float, float, bool) {}

}  // namespace Brakkon
