#pragma once
// Paths of the files a test writes. CTest runs every test case in a process of its own and
// side by side with the others, and the temporary folder is shared with every other build
// on the machine: a name carries the test's suite and name and the process id, so no two
// runs ever write the same file. A test that passes takes its files with it when it ends
// (names built on a TestFile path, such as "<path>.png", included); a failing test leaves
// them for a look.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace Brakkon::test {

namespace detail {

inline std::string TemporaryFolder() {
  std::string folder = ::testing::TempDir();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

/// "<Suite>_<Test>_<pid>_" of the running test; parameterised names have '/' replaced.
inline std::string TestFilePrefix(const ::testing::TestInfo* info) {
  std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
  for (char& c : test)
    if (c == '/') c = '_';
  return test + "_" + std::to_string(::getpid()) + "_";
}

/// Removes what a passing test wrote under its prefix in the temporary folder.
class TestFileCleanup : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result()->Failed()) return;
    const std::string prefix = TestFilePrefix(&info);
    std::error_code error;
    for (std::filesystem::directory_iterator it(TemporaryFolder(), error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
      std::error_code ignored;  // a file already gone or held elsewhere is no fault of the test
      std::filesystem::remove_all(it->path(), ignored);
    }
  }
};

/// Installs the cleanup once per test program, on the first name asked for.
inline void CleanUpTestFilesWhenPassed() {
  static const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestFileCleanup);
    return true;
  }();
  (void)installed;
}

}  // namespace detail

/// "<temp>/<Suite>_<Test>_<pid>_<name>"; parameterised names have '/' replaced.
inline std::string TestFile(const std::string& name) {
  detail::CleanUpTestFilesWhenPassed();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return detail::TemporaryFolder() + detail::TestFilePrefix(info) + name;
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
