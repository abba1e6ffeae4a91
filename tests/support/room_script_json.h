#pragma once
// The room scene of the shipped program run headless on a script, its event log read back as
// JSON objects: for program tests that look into the events' fields.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace Brakkon::test {

// Runs the room scene on `script` with the data folder `dataDir`; fails the test when the
// program does not end cleanly or logs an error (or a warning, unless `warningsAllowed`).
inline std::vector<nlohmann::json> RunRoomScriptJson(const std::string& script,
                                                     const std::string& dataDir,
                                                     bool warningsAllowed = true) {
  const std::string scriptFile = TestFile("script.json");
  const std::string events = TestFile("events.jsonl");
  const std::string out = TestFile("output.txt");
  std::ofstream(scriptFile) << script;
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " --headless --seed 1 --scene Brakkon --data-dir " +
                              dataDir + " --script " + scriptFile + " --log-events " + events +
                              " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream output(out);
  std::stringstream text;
  text << output.rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  EXPECT_EQ(text.str().find("[error]"), std::string::npos) << text.str();
  if (!warningsAllowed) {
    EXPECT_EQ(text.str().find("[warning]"), std::string::npos) << text.str();
  }
  std::vector<nlohmann::json> lines;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);)
    lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace Brakkon::test
