#pragma once
// Registers the interface's component types for content files.

namespace Brakkon {

void RegisterUiTypes();

}  // namespace Brakkon
