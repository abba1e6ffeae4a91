#pragma once
// The files a run reads and writes, checked before anything is opened: an output never
// replaces an input (or another output), and the log creates no folders outside the data
// folder.

#include "app/options.h"
#include "engine/core/result.h"

namespace Brakkon::app {

/// Refuses outputs that name an input or each other, and a log file in a folder that does
/// not exist (outside the data folder, where it is created).
engine::Status CheckRunFiles(const Options& options);

}  // namespace Brakkon::app
