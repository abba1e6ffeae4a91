// The shipped program driven from its command line, as QA and CI run it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ProgramRun {
  int exitCode;
  std::string output;
};

// Files of one test carry its name: CTest runs the tests of this file side by side.
std::string TestFile(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : test)
    if (c == '/') c = '_';
  return ::testing::TempDir() + "/" + test + "_" + name;
}

ProgramRun RunProgram(const std::string& arguments) {
  const std::string out = TestFile("output.txt");
  const std::string command = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ") +
                              BRAKKON_PROGRAM + " " + arguments + " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = TestFile(name);
  std::ofstream(path) << text;
  return path;
}

TEST(ProgramTest, HeadlessRunStopsAfterItsFrames) {
  const ProgramRun run = RunProgram("--headless --frames 30");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Stopped after 30 frames"), std::string::npos) << run.output;
}

TEST(ProgramTest, ScriptedTapIsLoggedAndTheRunEnds) {
  const std::string script = Write("tap.json", R"([{"at": 0.5, "do": "tap", "x": 0.5, "y": 0.55},
                                                  {"at": 1.0, "do": "quit"}])");
  const std::string log = TestFile("events.jsonl");
  const ProgramRun run =
      RunProgram("--headless --seed 7 --script " + script + " --log-events " + log);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Other events (props landing) come and go; the blast must be logged before the quit.
  std::ifstream in(log);
  std::string line;
  int explosionLine = -1, quitLine = -1;
  for (int n = 0; std::getline(in, line); ++n) {
    if (line.find("\"event\":\"explosion\"") != std::string::npos && explosionLine < 0)
      explosionLine = n;
    if (line.find("\"event\":\"quit\"") != std::string::npos) quitLine = n;
  }
  EXPECT_GE(explosionLine, 0);
  EXPECT_GT(quitLine, explosionLine);
}

struct BadStart {
  const char* name;
  std::string arguments;
  std::string mentions;
};

class ProgramRefusesTest : public ::testing::TestWithParam<BadStart> {};

TEST_P(ProgramRefusesTest, WithAClearMessage) {
  std::string arguments = GetParam().arguments;
  if (const size_t at = arguments.find("{broken-script}"); at != std::string::npos)
    arguments.replace(at, 15, Write("bad.json", R"([{"do": "fly"}])"));
  const ProgramRun run = RunProgram(arguments);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find(GetParam().mentions), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRefusesTest,
    ::testing::Values(BadStart{"BadNumber", "--frames many", "--frames"},
                      BadStart{"UnknownOption", "--fly", "--fly"},
                      BadStart{"UnknownScene", "--headless --frames 1 --scene Moon", "Moon"},
                      BadStart{"ScreenshotWithoutFrames", "--screenshot a.png", "--frames"},
                      BadStart{"BrokenScript", "--headless --script {broken-script}",
                               "unknown step \"fly\""}),
    [](const ::testing::TestParamInfo<BadStart>& p) { return std::string(p.param.name); });

}  // namespace
