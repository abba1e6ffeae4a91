#pragma once
// Benchmarks measure one core: the process is pinned to it before anything is timed.

#include <sched.h>

namespace Brakkon::bench {

/// Pins this process to core `wanted`, or to the first core it may run on when `wanted` is
/// negative. Returns the core, or -1 when pinning failed.
inline int PinToOneCore(int wanted) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return -1;
  int cpu = wanted;
  for (int i = 0; cpu < 0 && i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &allowed)) cpu = i;
  if (cpu < 0) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof(one), &one) == 0 ? cpu : -1;
}

}  // namespace Brakkon::bench
