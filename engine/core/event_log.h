#pragma once
// The event log of scripted runs: one JSON object per line with the frame, the game time
// and the event's own fields. QA, CI and bug reports read it; event names stay stable.
//
//   EventLog::Write("explosion", {{"position", centre}, {"radius", r}, {"force", f}});
//
// Writing costs nothing when no log is open. Tests capture the lines in memory instead of
// a file (engine/testing/event_log_capture.h).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/core/result.h"
#include "engine/math/vec.h"

namespace engine {

class EventLog {
 public:
  using Value = std::variant<bool, int64_t, double, std::string_view, Vec3>;
  struct Field {
    std::string_view name;
    Value value;
    Field(std::string_view n, bool v) : name(n), value(v) {}
    Field(std::string_view n, int v) : name(n), value(static_cast<int64_t>(v)) {}
    Field(std::string_view n, int64_t v) : name(n), value(v) {}
    Field(std::string_view n, uint64_t v) : name(n), value(static_cast<int64_t>(v)) {}
    Field(std::string_view n, float v) : name(n), value(static_cast<double>(v)) {}
    Field(std::string_view n, double v) : name(n), value(v) {}
    Field(std::string_view n, const char* v) : name(n), value(std::string_view(v)) {}
    Field(std::string_view n, std::string_view v) : name(n), value(v) {}
    Field(std::string_view n, const std::string& v) : name(n), value(std::string_view(v)) {}
    Field(std::string_view n, const Vec3& v) : name(n), value(v) {}
  };

  /// Opens (truncates) the log file, or fails with the reason.
  static Status Open(const std::string& path);
  /// Appends the lines to `buffer` instead of a file until Close().
  static void OpenInMemory(std::string& buffer);
  static void Close();
  static bool IsOpen();
  /// Why writing the log failed (a full disk), or "" while every line has been written. The
  /// first failure is logged once and ends the writing; the program exits non-zero.
  static const std::string& WriteError();
  static void Write(std::string_view event, std::initializer_list<Field> fields = {});
};

}  // namespace engine
