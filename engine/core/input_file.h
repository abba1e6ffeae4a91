#pragma once
// Reading a whole file the player may have put anything at: a FIFO or a device is refused
// instead of blocking or filling memory, and so is a file above a size limit.

#include <cstddef>
#include <filesystem>
#include <string>

#include "engine/core/result.h"

namespace engine {

/// The bytes of a regular file of at most `maxBytes`. The error names the file and says
/// whether it is missing, not a regular file, too large or unreadable.
Result<std::string> ReadInputFile(const std::filesystem::path& file, size_t maxBytes);

}  // namespace engine
