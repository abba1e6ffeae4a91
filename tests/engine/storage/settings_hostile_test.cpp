// Settings files that are not what they should be: links, FIFOs, devices, huge files and
// the leftovers of interrupted saves. Nothing outside the settings file's own entries is
// ever written, and the store always opens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/settings_store.h"
#include "tests/engine/storage/temp_folder.h"

namespace storage_test {
namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsHostileTest : public ::testing::Test {
 protected:
  fs::path File() const { return folder.Path() / "settings.json"; }
  fs::path Outside() const { return folder.Path() / "outside.txt"; }
  TempFolder folder;
  LogRecorder log;
};

// A link where the damaged copy goes must not carry the copy into the link's target.
TEST_F(SettingsHostileTest, SettingADamagedFileAsideReplacesALinkThere) {
  WriteFile(Outside(), "precious");
  WriteFile(File(), "{not json");
  fs::create_symlink(Outside(), folder.Path() / "settings.json.bad");
  SettingsStore store(File());
  EXPECT_TRUE(store.LoadedDamagedFile());
  EXPECT_EQ(ReadFile(Outside()), "precious");
  EXPECT_FALSE(fs::is_symlink(folder.Path() / "settings.json.bad"));
  EXPECT_EQ(ReadFile(folder.Path() / "settings.json.bad"), "{not json");
}

TEST_F(SettingsHostileTest, SavingReplacesALinkInsteadOfWritingThroughIt) {
  WriteFile(Outside(), R"({"volume": 3})");
  fs::create_symlink(Outside(), File());
  SettingsStore store(File());
  EXPECT_EQ(store.GetInt("volume"), 3) << "a linked settings file is still read";
  store.SetInt("volume", 4);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Outside()), R"({"volume": 3})");
  EXPECT_FALSE(fs::is_symlink(File()));
  EXPECT_EQ(SettingsStore(File()).GetInt("volume"), 4);
}

struct NotAFile {
  const char* name;
  // Makes the thing at the settings path.
  void (*make)(const fs::path& file);
  const char* mentions;
};

class SettingsNotAFileTest : public SettingsHostileTest,
                             public ::testing::WithParamInterface<NotAFile> {};

// Each of these used to hang the read or fill memory.
TEST_P(SettingsNotAFileTest, IsMovedAsideAndTheStoreOpensEmpty) {
  GetParam().make(File());
  SettingsStore store(File());
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_TRUE(log.Contains(GetParam().mentions)) << (log.lines.empty() ? "" : log.lines[0]);
  EXPECT_TRUE(log.Contains("settings.json.bad"));
  store.SetInt("volume", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(File()).GetInt("volume"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsNotAFileTest,
    ::testing::Values(
        NotAFile{"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
                 "not a regular file"},
        NotAFile{"LinkToDevZero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                 "not a regular file"},
        NotAFile{"Huge",
                 [](const fs::path& f) {
                   WriteFile(f,
                             "{\"a\": \"" + std::string(SettingsStore::kMaxFileBytes, 'x') + "\"}");
                 },
                 "larger than"}),
    [](const ::testing::TestParamInfo<NotAFile>& p) { return std::string(p.param.name); });

TEST_F(SettingsHostileTest, AHugeNumberIsADamagedFileNotACrash) {
  WriteFile(File(), R"({"volume": 1e400})");
  SettingsStore store(File());
  EXPECT_TRUE(store.LoadedDamagedFile());
  EXPECT_TRUE(log.Contains("is damaged"));
}

TEST_F(SettingsHostileTest, StaleTemporariesOfInterruptedSavesAreRemovedAtOpen) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {"settings.json.tmp-aB3dE9", "settings.json.tmp-000000"}) {
    WriteFile(folder.Path() / name, "{}");
    fs::last_write_time(folder.Path() / name, old);
  }
  // Kept: a save in progress right now, a name of another pattern, another program's file,
  // and a link (which is never followed or removed).
  WriteFile(folder.Path() / "settings.json.tmp-Fresh1", "{}");
  WriteFile(folder.Path() / "settings.json.tmp-toolong1", "{}");
  WriteFile(folder.Path() / "other.json.tmp-aB3dE9", "{}");
  fs::create_symlink(Outside(), folder.Path() / "settings.json.tmp-Link01");
  for (const char* name : {"settings.json.tmp-toolong1", "other.json.tmp-aB3dE9"})
    fs::last_write_time(folder.Path() / name, old);

  SettingsStore store(File());
  EXPECT_EQ(FolderEntries(folder.Path()),
            (std::vector<std::string>{"other.json.tmp-aB3dE9", "settings.json.tmp-Fresh1",
                                      "settings.json.tmp-Link01", "settings.json.tmp-toolong1"}));
}

}  // namespace
}  // namespace storage_test
