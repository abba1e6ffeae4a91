/*
 * A contact starts a TimedExplode routine, or timed removal when InSpace.
 */
#include "weapons/throwable_timed.h"

namespace Brakkon {

void ThrowableTimed::CollisionStart(const engine::Collision&) {
  if (InSpace) {
    StartTimedRemovalOnce();
    return;
  }
  StartRoutine(TimedExplode());
}

}  // namespace Brakkon
