#pragma once
// The platform log. Lines go to standard error (and to a file when one is set).

#include <sstream>
#include <string>
#include <string_view>

namespace engine::Log {

enum class Level { Debug, Info, Warning, Error, Off };

void SetLevel(Level level);
/// Also writes every line to this file (created or truncated).
bool SetFile(const std::string& path);
void Write(Level level, std::string_view message);

inline void Debug(std::string_view m) {
  Write(Level::Debug, m);
}
inline void Info(std::string_view m) {
  Write(Level::Info, m);
}
inline void Warning(std::string_view m) {
  Write(Level::Warning, m);
}
inline void Error(std::string_view m) {
  Write(Level::Error, m);
}

/// Joins values into one line: Log::Info(Log::Join("Loaded ", count, " templates")).
template <class... Args>
std::string Join(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}

/// Lets tests see what was logged: every line is also passed to this sink while set.
using Sink = void (*)(Level, std::string_view, void* user);
void SetSink(Sink sink, void* user);

}  // namespace engine::Log
