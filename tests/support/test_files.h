#pragma once
// Paths of the files a test writes. CTest runs every test case in a process of its own and
// side by side with the others, and the temporary folder is shared with every other build
// on the machine: a name carries the test's suite and name and the process id, so no two
// runs ever write the same file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace Brakkon::test {

/// "<temp>/<Suite>_<Test>_<pid>_<name>"; parameterised names have '/' replaced.
inline std::string TestFile(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
  for (char& c : test)
    if (c == '/') c = '_';
  std::string folder = ::testing::TempDir();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + test + "_" + std::to_string(::getpid()) + "_" + name;
}

/// A fresh, empty data folder (settings, saved progress) of this test run: programs started
/// by a test get it with --data-dir, so they neither read nor write the shared default one.
inline std::string FreshDataFolder(const std::string& name = "data") {
  const std::string folder = TestFile(name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace Brakkon::test
