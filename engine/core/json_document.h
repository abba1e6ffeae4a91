#pragma once
// Reading JSON that players may have edited: every loader parses through here, so a damaged
// file is an error naming the file, never an exception, a stack overflow or a huge
// allocation.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine {

/// Deeper than any real content (a room's deepest object sits about 20 levels down).
inline constexpr int kMaxJsonDepth = 128;
/// Larger than any content, script or settings file the game ships or writes (a few KB).
inline constexpr size_t kMaxJsonFileBytes = 8u * 1024u * 1024u;

struct JsonOptions {
  bool comments = true;  ///< allow // and /* */ comments
};

/// Parses `text` (the content of `fileName`, for messages). Refuses text that is not JSON,
/// numbers beyond a double, nesting deeper than kMaxJsonDepth and text longer than
/// kMaxJsonFileBytes.
Result<nlohmann::json> ParseJson(std::string_view text, std::string_view fileName,
                                 JsonOptions options = {});

}  // namespace engine
