// The program given bad command lines and files in the wrong places: each is refused with
// a clear message and a non-zero exit, and no file is lost on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int exitCode;
  std::string output;
};

// One folder per test: CTest runs the tests of this file side by side.
fs::path TestFolder() {
  // Fresh for each run: files left by an earlier run would make two names of one file exist
  // and hide a fault that only shows when neither does.
  const fs::path folder = Brakkon::test::TestFile("hostile");
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ProgramRun RunProgram(const fs::path& folder, const std::string& arguments) {
  const fs::path out = folder / "output.txt";
  const std::string command = "cd " + folder.string() +
                              " && env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " +
                              BRAKKON_PROGRAM + " --data-dir " + (folder / "data").string() + " " +
                              arguments + " > " + out.string() + " 2>&1";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out)};
}

constexpr const char* kQuitScript = R"([{"at": 0.1, "do": "quit"}])";

struct BadRun {
  const char* name;
  std::string arguments;  // run in the test's folder, which holds s.json (kQuitScript)
  std::string mentions;
};

class HostileRunTest : public ::testing::TestWithParam<BadRun> {};

TEST_P(HostileRunTest, IsRefusedAndLeavesTheScriptWhole) {
  const fs::path folder = TestFolder();
  std::ofstream(folder / "s.json") << kQuitScript;
  std::ofstream(folder / "huge.json") << R"([{"at": 1e400, "do": "quit"}])";
  std::ofstream(folder / "late.json") << R"([{"at": 1e308, "do": "quit"}])";
  const ProgramRun run = RunProgram(folder, GetParam().arguments);
  EXPECT_NE(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(GetParam().mentions), std::string::npos) << run.output;
  EXPECT_EQ(ReadAll(folder / "s.json"), kQuitScript) << "the script was damaged";
  EXPECT_FALSE(fs::exists(folder / "made")) << "a folder was created for the log";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileRunTest,
    ::testing::Values(
        BadRun{"NegativeSeed", "--headless --seed -1 --frames 1", "--seed: -1 is not a seed"},
        BadRun{"SeedBeyond64Bits", "--headless --seed 18446744073709551616 --frames 1",
               "is not a seed"},
        BadRun{"SeedNotANumber", "--headless --seed 12ab --frames 1", "is not a seed"},
        BadRun{"FrameTimeNan", "--headless --frame-time nan --frames 1", "finite"},
        BadRun{"EventLogOverTheScript", "--headless --script s.json --log-events s.json",
               "--log-events s.json is --script: it would be overwritten"},
        BadRun{"LogOverTheScript", "--headless --script s.json --log s.json",
               "--log s.json is --script"},
        BadRun{"LogOverTheScriptByAnotherName", "--headless --script s.json --log ./data/../s.json",
               "is --script"},
        BadRun{"TwoOutputsOneFile", "--headless --frames 1 --log a.txt --log-events ./a.txt",
               "name the same file"},
        BadRun{"LogInAMissingFolder", "--headless --frames 1 --log made/deeper/log.txt",
               "does not exist"},
        BadRun{"HugeNumberInTheScript", "--headless --script huge.json", "a number is too large"},
        BadRun{"StepAfterTheLastFrame", "--headless --frames 3 --script s.json",
               "after the run ends"},
        BadRun{"StepNeverReached", "--headless --script late.json", "after the run ends"},
        BadRun{"ScriptIsAFolder", "--headless --script data", "--script"},
        BadRun{"EventLogCannotBeWritten", "--headless --script s.json --log-events /dev/full",
               "cannot write the event log /dev/full"}),
    [](const ::testing::TestParamInfo<BadRun>& p) { return std::string(p.param.name); });

TEST(HostileRunTest, TheLogMayGoIntoANewFolderOfTheDataFolder) {
  const fs::path folder = TestFolder();
  const ProgramRun run = RunProgram(folder, "--headless --frames 1 --log data/logs/run.txt");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(folder / "data/logs/run.txt"));
}

}  // namespace
