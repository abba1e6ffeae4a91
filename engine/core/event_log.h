#pragma once
// The event log of scripted runs: one JSON object per line with the frame, the game time
// and the event's own fields. QA, CI and bug reports read it; event names stay stable.
//
//   EventLog::Write("explosion", {{"position", centre}, {"radius", r}, {"force", f}});
//
// Writing costs nothing when no log is open.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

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

  /// Opens (truncates) the log file. Returns false with a reason when it cannot.
  static bool Open(const std::string& path, std::string& error);
  static void Close();
  static bool IsOpen();
  static void Write(std::string_view event, std::initializer_list<Field> fields = {});
};

}  // namespace engine
