#pragma once
// Captures the event log in memory for as long as it lives, for tests that check what a
// run reported:
//
//   EventLogCapture events;
//   world.Step(10);
//   EXPECT_EQ(events.Count("explosion"), 1);

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event_log.h"

namespace engine::testing {

class EventLogCapture {
 public:
  EventLogCapture() { EventLog::OpenInMemory(_text); }
  ~EventLogCapture() { EventLog::Close(); }
  EventLogCapture(const EventLogCapture&) = delete;
  EventLogCapture& operator=(const EventLogCapture&) = delete;

  /// Every line written so far, each ending in a newline.
  const std::string& Text() const { return _text; }
  /// Every line written so far, without its newline.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (size_t start = 0; start < _text.size();) {
      const size_t end = _text.find('\n', start);
      lines.push_back(_text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
  /// The lines of this event, in order.
  std::vector<std::string> Events(std::string_view event) const {
    const std::string key = "\"event\":\"" + std::string(event) + "\"";
    std::vector<std::string> out;
    for (std::string& line : Lines())
      if (line.find(key) != std::string::npos) out.push_back(std::move(line));
    return out;
  }
  /// Lines of this event.
  int Count(std::string_view event) const {
    const std::string key = "\"event\":\"" + std::string(event) + "\"";
    int n = 0;
    for (size_t at = _text.find(key); at != std::string::npos; at = _text.find(key, at + 1))
      ++n;
    return n;
  }
  void Clear() { _text.clear(); }

 private:
  std::string _text;
};

}  // namespace engine::testing
