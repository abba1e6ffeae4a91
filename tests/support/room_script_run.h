/*
 * RunRoom writes the given steps to a file, runs the program on it through the shell and turns
 * each line of the event log into an Event, the raw text kept beside the parsed fields. All and
 * First then pick events out of that vector by name and, if asked, by weapon. They return pointers
 * into the vector, so it must outlive them and stay unchanged while they are in use.
 */
#pragma once
// The room scene of the shipped program run headless on a script, and its event log read
// back line by line: the program tests of the weapons share it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace Brakkon::test {

struct Event {
  std::string line;
  std::string event;
  long frame = -1;
  double t = -1;
  bool Has(const std::string& text) const { return line.find(text) != std::string::npos; }
};

// A text search, not a JSON parse: it takes the first place the quoted key stands, with no space
// after the colon, and gives an empty string when there is none. From "frame":12, it returns 12; a
// quoted value comes back without its quotes and must hold no escaped ones.
inline std::string Field(const std::string& line, const std::string& key) {
  const std::string k = "\"" + key + "\":";
  const size_t at = line.find(k);
  if (at == std::string::npos) return {};
  const size_t start = at + k.size();
  if (line[start] == '"') return line.substr(start + 1, line.find('"', start + 1) - start - 1);
  return line.substr(start, line.find_first_of(",}", start) - start);
}

// Runs the room scene headless on `steps`; fails the test when the program does not end
// cleanly.
inline std::vector<Event> RunRoom(const std::string& steps, int seed = 1,
                                  bool errorsAllowed = false) {
  const std::string script = TestFile("script.json");
  std::ofstream(script) << steps;
  const std::string log = TestFile("events.jsonl");
  const std::string out = TestFile("output.txt");
  // Standard error is joined after the redirection to the file, so the search for "[error]" below
  // sees both streams.
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " --headless --seed " + std::to_string(seed) +
                              " --scene Brakkon --data-dir " + Brakkon::test::FreshDataFolder() +
                              " --script " + script + " --log-events " + log + " > " + out +
                              " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream output(out);
  std::stringstream text;
  text << output.rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  if (!errorsAllowed) {
    EXPECT_EQ(text.str().find("[error]"), std::string::npos) << text.str();
  }
  std::vector<Event> events;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    Event e{line, Field(line, "event")};
    // std::stol and std::stod throw on an empty string, so every logged line must carry a numeric
    // frame and t.
    e.frame = std::stol(Field(line, "frame"));
    e.t = std::stod(Field(line, "t"));
    events.push_back(e);
  }
  return events;
}

inline std::vector<const Event*> All(const std::vector<Event>& events, const std::string& name,
                                     const std::string& weapon = "") {
  std::vector<const Event*> found;
  for (const Event& e : events)
    if (e.event == name && (weapon.empty() || Field(e.line, "weapon") == weapon))
      found.push_back(&e);
  return found;
}

inline const Event* First(const std::vector<Event>& events, const std::string& name,
                          const std::string& weapon = "") {
  const auto found = All(events, name, weapon);
  return found.empty() ? nullptr : found.front();
}

}  // namespace Brakkon::test
