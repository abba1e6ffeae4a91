#pragma once
// Makes the services' components known to content files by name.

namespace Brakkon {

/// Registers Poolable and ObjectPoolManager. Call once at start-up, before content loads.
void RegisterServiceTypes();

}  // namespace Brakkon
