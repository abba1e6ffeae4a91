#include "engine/storage/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "temp_folder.h"

namespace {

using engine::DataFolder;
using storage_test::LogRecorder;
using storage_test::TempFolder;
namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (_old)
      ::setenv(_name, _old->c_str(), 1);
    else
      ::unsetenv(_name);
  }

 private:
  const char* _name;
  std::optional<std::string> _old;
};

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { DataFolder::ResetPath(); }
  void TearDown() override { DataFolder::ResetPath(); }
  TempFolder temp;
};

struct EnvCase {
  const char* name;
  std::optional<std::string> xdg;  // relative to the temp folder unless it starts with '!'
  std::string home;                // relative to the temp folder
  std::string expected;            // relative to the temp folder
};

class DataFolderEnvTest : public DataFolderTest, public ::testing::WithParamInterface<EnvCase> {};

TEST_P(DataFolderEnvTest, DefaultComesFromTheEnvironment) {
  const EnvCase& c = GetParam();
  std::optional<std::string> xdg;
  if (c.xdg) xdg = c.xdg->starts_with('!') ? c.xdg->substr(1) : (temp.Path() / *c.xdg).string();
  ScopedEnv xdgEnv("XDG_DATA_HOME", xdg);
  ScopedEnv homeEnv("HOME", (temp.Path() / c.home).string());

  EXPECT_EQ(DataFolder::DefaultPath(), temp.Path() / c.expected);
  const fs::path used = DataFolder::Path();
  EXPECT_EQ(used, temp.Path() / c.expected);
  EXPECT_TRUE(fs::is_directory(used)) << "created on first use";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderEnvTest,
    ::testing::Values(EnvCase{"Xdg", "xdg", "home", "xdg/brakkon"},
                      EnvCase{"NoXdg", std::nullopt, "home", "home/.local/share/brakkon"},
                      EnvCase{"EmptyXdg", "!", "home", "home/.local/share/brakkon"},
                      // The XDG rules say a relative value is ignored.
                      EnvCase{"RelativeXdg", "!relative/dir", "home", "home/.local/share/brakkon"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DataFolderTest, FolderIsPrivateToTheUser) {
  ScopedEnv xdgEnv("XDG_DATA_HOME", (temp.Path() / "xdg").string());
  const fs::path used = DataFolder::Path();
  struct stat st {};
  ASSERT_EQ(::stat(used.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DataFolderTest, OverrideWinsAndIsMadeAbsolute) {
  ScopedEnv xdgEnv("XDG_DATA_HOME", (temp.Path() / "xdg").string());
  DataFolder::SetPath(temp.Path() / "custom" / "deep/");
  EXPECT_EQ(DataFolder::Path(), temp.Path() / "custom" / "deep");
  EXPECT_TRUE(fs::is_directory(temp.Path() / "custom" / "deep"));
  EXPECT_FALSE(fs::exists(temp.Path() / "xdg"));

  const fs::path before = fs::current_path();
  fs::current_path(temp.Path());
  DataFolder::SetPath("relative");
  fs::current_path(before);
  EXPECT_EQ(DataFolder::Path(), temp.Path() / "relative");

  DataFolder::ResetPath();
  EXPECT_EQ(DataFolder::Path(), temp.Path() / "xdg" / "brakkon");
}

TEST_F(DataFolderTest, AFileInTheWayIsAClearError) {
  storage_test::WriteFile(temp.Path() / "blocked", "not a folder");
  LogRecorder log;
  DataFolder::SetPath(temp.Path() / "blocked");
  EXPECT_FALSE(DataFolder::Ensure());
  EXPECT_EQ(DataFolder::Path(), temp.Path() / "blocked");
  EXPECT_TRUE(log.Contains("cannot be created")) << (log.lines.empty() ? "" : log.lines[0]);
  EXPECT_EQ(storage_test::ReadFile(temp.Path() / "blocked"), "not a folder");
}

}  // namespace
