#pragma once
// Runs the shipped program headless on the furnished room with a script and reads back its
// event log, one JSON object per event.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"

namespace Brakkon::test {

using Events = std::vector<nlohmann::json>;

/// The room scene run on `steps`: the exit code and what the program printed.
inline std::pair<int, std::string> RunRoomRaw(const std::string& name, int seed,
                                              const std::string& steps) {
  const std::string script = TestFile(name + ".json");
  std::ofstream(script) << steps;
  const std::string out = TestFile(name + ".txt");
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " --headless --seed " + std::to_string(seed) +
                              " --scene Brakkon --data-dir " + FreshDataFolder() + " --script " +
                              script + " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream output(out);
  std::stringstream text;
  text << output.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

/// The room scene run on `steps`; fails the calling test when the program does not end
/// cleanly.
inline Events RunRoom(const std::string& name, int seed, const std::string& steps) {
  const std::string script = TestFile(name + ".json");
  std::ofstream(script) << steps;
  const std::string log = TestFile(name + ".jsonl");
  const std::string out = TestFile(name + ".txt");
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " --headless --seed " + std::to_string(seed) +
                              " --scene Brakkon --data-dir " + FreshDataFolder() + " --script " +
                              script + " --log-events " + log + " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream output(out);
  std::stringstream text;
  text << output.rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  Events events;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) events.push_back(nlohmann::json::parse(line, nullptr, false));
  return events;
}

/// Every event named `event` (that `also` accepts).
inline std::vector<const nlohmann::json*> All(
    const Events& events, const std::string& event,
    const std::function<bool(const nlohmann::json&)>& also = nullptr) {
  std::vector<const nlohmann::json*> found;
  for (const nlohmann::json& e : events)
    if (e.value("event", "") == event && (!also || also(e))) found.push_back(&e);
  return found;
}

/// The first event named `event` at or after frame `from`, or nullptr.
inline const nlohmann::json* First(const Events& events, const std::string& event, long from = 0) {
  for (const nlohmann::json& e : events)
    if (e.value("event", "") == event && e.value("frame", 0L) >= from) return &e;
  return nullptr;
}

inline long FrameOf(const nlohmann::json* e) {
  return e ? e->value("frame", -1L) : -1L;
}

}  // namespace Brakkon::test
