#include "engine/core/json_document.h"

namespace engine {

Result<nlohmann::json> ParseJson(std::string_view text, std::string_view fileName,
                                 JsonOptions options) {
  const std::string file(fileName);
  if (text.size() > kMaxJsonFileBytes)
    return Fail(file + ": the file is larger than " + std::to_string(kMaxJsonFileBytes >> 20) +
                " MB");
  // Depth is checked as the parser goes, so a deep file is refused before anything is built
  // from it; the parser itself keeps its own stack on the heap.
  bool tooDeep = false;
  const nlohmann::json::parser_callback_t depthCheck =
      [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (tooDeep) return false;
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth) {
          tooDeep = true;
          return false;
        }
        return true;
      };
  Result<nlohmann::json> result;
  try {
    result.value = nlohmann::json::parse(text.begin(), text.end(), depthCheck,
                                         /*allow_exceptions=*/true, options.comments);
  } catch (const nlohmann::json::parse_error& e) {
    return Fail(file + ": not valid JSON: " + e.what());
  } catch (const nlohmann::json::out_of_range& e) {
    return Fail(file + ": a number is too large: " + e.what());
  } catch (const nlohmann::json::exception& e) {
    return Fail(file + ": cannot be read as JSON: " + e.what());
  }
  if (tooDeep) {
    result.value = nullptr;
    return Fail(file + ": nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
  }
  return result;
}

}  // namespace engine
