/*
 * Sends log lines to one process-wide spdlog logger and, when set, to a callback. The logger,
 * callback and level live in one state object built on first use, so the functions here work
 * without a set-up call. Write is where lines meet both outputs.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine::Log {
namespace {

struct State {
  std::shared_ptr<spdlog::logger> logger;
  Sink sink = nullptr;
  void* user = nullptr;
  Level level = Level::Info;
};

State& TheState() {
  static State state = [] {
    State s;
    s.logger = std::make_shared<spdlog::logger>(
        "brakkon", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    // The pattern belongs to the sinks present now; a sink added later brings its own formatter.
    s.logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
    s.logger->set_level(spdlog::level::info);
    return s;
  }();
  return state;
}

spdlog::level::level_enum ToSpd(Level level) {
  switch (level) {
    case Level::Debug:
      return spdlog::level::debug;
    case Level::Info:
      return spdlog::level::info;
    case Level::Warning:
      return spdlog::level::warn;
    case Level::Error:
      return spdlog::level::err;
    case Level::Off:
      return spdlog::level::off;
  }
  return spdlog::level::info;
}

}  // namespace

void SetLevel(Level level) {
  // The level is kept twice and must stay in step: Write tests its own copy, and the logger
  // filters again.
  TheState().level = level;
  TheState().logger->set_level(ToSpd(level));
}

bool SetFile(const std::string& path) {
  try {
    auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
    TheState().logger->sinks().push_back(file);
    return true;
  } catch (const spdlog::spdlog_ex&) {
    return false;
  }
}

void Write(Level level, std::string_view message) {
  State& s = TheState();
  // The sink runs before the level test, so it also receives lines too minor for the log.
  if (s.sink) s.sink(level, message, s.user);
  if (level < s.level) return;
  // Passing the message as an argument keeps braces in it from being read as format fields.
  s.logger->log(ToSpd(level), "{}", message);
}

void SetSink(Sink sink, void* user) {
  TheState().sink = sink;
  TheState().user = user;
}

}  // namespace engine::Log
