#pragma once
// Makes the destruction components known to content files by name.

namespace Brakkon {

/// Registers ObjectProperties, DebrisController, BulletholeController and Fire. Call once
/// at start-up, before content loads.
void RegisterDestructionTypes();

}  // namespace Brakkon
