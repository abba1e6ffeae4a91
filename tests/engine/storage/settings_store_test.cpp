#include "engine/storage/settings_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>

#include "engine/storage/data_folder.h"
#include "temp_folder.h"

namespace {

using engine::SettingsStore;
using storage_test::LogRecorder;
using storage_test::ReadFile;
using storage_test::TempFolder;
using storage_test::WriteFile;
namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
 protected:
  fs::path File() const { return temp.Path() / "settings.json"; }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(temp.Path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempFolder temp;
};

TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStore) {
  LogRecorder log;
  SettingsStore store(File());
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_FALSE(store.HasKey("USER_LOCALE"));
  EXPECT_EQ(store.GetInt("TimesLoaded"), 0);
  EXPECT_EQ(store.GetInt("TimesLoaded", 7), 7);
  EXPECT_EQ(store.GetString("USER_LOCALE", "English"), "English");
  EXPECT_FALSE(store.LoadedDamagedFile());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(fs::exists(File())) << "reading alone writes nothing";
}

TEST_F(SettingsStoreTest, ValuesSurviveSaveAndReload) {
  {
    SettingsStore store(File());
    store.SetInt("RaptorUnlocked", 1);
    store.SetInt("Negative", -2147483647 - 1);
    store.SetString("USER_LOCALE", "Japanese");
    store.SetString("Greeting", "こんにちは, مرحبا \"quoted\"\n");
    store.SetString("Empty", "");
    store.SetFloat("Volume", 0.1f);
    store.SetFloat("Whole", 2.0f);
    EXPECT_TRUE(store.IsDirty());
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.IsDirty());
  }
  SettingsStore again(File());
  EXPECT_EQ(again.Count(), 7u);
  EXPECT_EQ(again.GetInt("RaptorUnlocked"), 1);
  EXPECT_EQ(again.GetInt("Negative"), -2147483647 - 1);
  EXPECT_EQ(again.GetString("USER_LOCALE"), "Japanese");
  EXPECT_EQ(again.GetString("Greeting"), "こんにちは, مرحبا \"quoted\"\n");
  EXPECT_TRUE(again.HasKey("Empty"));
  EXPECT_EQ(again.GetString("Empty", "x"), "");
  EXPECT_EQ(again.GetFloat("Volume"), 0.1f);
  EXPECT_EQ(again.GetFloat("Whole"), 2.0f) << "a whole float stays a float";
  EXPECT_EQ(again.GetInt("Whole", -1), -1);
  EXPECT_FALSE(again.LoadedDamagedFile());
}

TEST_F(SettingsStoreTest, AKeyHoldsOneKindAtATime) {
  SettingsStore store(File());
  store.SetInt("Resolution", 3);
  EXPECT_EQ(store.GetString("Resolution", "none"), "none");
  EXPECT_EQ(store.GetFloat("Resolution", -1.0f), -1.0f);
  store.SetString("Resolution", "high");
  EXPECT_EQ(store.GetInt("Resolution", -1), -1);
  EXPECT_EQ(store.GetString("Resolution"), "high");
  EXPECT_EQ(store.Count(), 1u);
}

TEST_F(SettingsStoreTest, DeleteKeyAndDeleteAll) {
  SettingsStore store(File());
  store.SetInt("a", 1);
  store.SetInt("b", 2);
  ASSERT_TRUE(store.Save());
  store.DeleteKey("a");
  store.DeleteKey("missing");
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_TRUE(store.HasKey("b"));
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(SettingsStore(File()).HasKey("a"));
  store.DeleteAll();
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(File()).Count(), 0u);
}

TEST_F(SettingsStoreTest, NonFiniteFloatIsRefused) {
  LogRecorder log;
  SettingsStore store(File());
  store.SetFloat("Volume", 0.5f);
  store.SetFloat("Volume", std::numeric_limits<float>::infinity());
  store.SetFloat("Other", std::nanf(""));
  EXPECT_EQ(store.GetFloat("Volume"), 0.5f);
  EXPECT_FALSE(store.HasKey("Other"));
  EXPECT_TRUE(log.Contains("not finite"));
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(SettingsStore(File()).LoadedDamagedFile());
}

TEST_F(SettingsStoreTest, SavedFileIsReadableJsonPrivateToTheUser) {
  SettingsStore store(File());
  store.SetInt("TimesLoaded", 4);
  ASSERT_TRUE(store.Save());
  EXPECT_NE(ReadFile(File()).find("\"TimesLoaded\": 4"), std::string::npos) << ReadFile(File());
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

struct DamagedCase {
  const char* name;
  const char* text;
  std::vector<std::string> keptKeys;
};

class SettingsDamagedTest : public SettingsStoreTest,
                            public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(SettingsDamagedTest, DamagedFileIsKeptAsideAndLoadingGoesOn) {
  const DamagedCase& c = GetParam();
  WriteFile(File(), c.text);
  LogRecorder log;
  SettingsStore store(File());

  EXPECT_TRUE(store.LoadedDamagedFile());
  EXPECT_TRUE(log.Contains("is damaged")) << (log.lines.empty() ? "(no log)" : log.lines[0]);
  EXPECT_TRUE(log.Contains(File().string()));
  EXPECT_EQ(ReadFile(File().string() + ".bad"), c.text) << "an exact copy is kept";
  EXPECT_EQ(store.Count(), c.keptKeys.size());
  for (const std::string& k : c.keptKeys)
    EXPECT_TRUE(store.HasKey(k)) << k;

  // The store works as usual afterwards, and the copy survives the next save.
  store.SetInt("TimesLoaded", 1);
  ASSERT_TRUE(store.Save());
  SettingsStore again(File());
  EXPECT_FALSE(again.LoadedDamagedFile());
  EXPECT_EQ(again.GetInt("TimesLoaded"), 1);
  EXPECT_EQ(ReadFile(File().string() + ".bad"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDamagedTest,
    ::testing::Values(
        DamagedCase{"Empty", "", {}}, DamagedCase{"Truncated", "{\"USER_LOCALE\": \"Engl", {}},
        DamagedCase{"Garbage", "\x01\x02\xff\xfe binary", {}},
        DamagedCase{"NotAnObject", "[1, 2, 3]", {}}, DamagedCase{"BareString", "\"hello\"", {}},
        DamagedCase{"BadEntries",
                    "{\"a\": 1, \"b\": [1], \"c\": \"x\", \"d\": null, \"e\": true, \"f\": {}}",
                    {"a", "c"}},
        DamagedCase{
            "IntegerOutOfRange", "{\"big\": 4294967296, \"neg\": -2147483649, \"ok\": 5}", {"ok"}}),
    [](const auto& param) { return std::string(param.param.name); });

// Writes fail once a file would grow past `bytes`, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &_old);
    rlimit limit = _old;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_old);
    std::signal(SIGXFSZ, _oldHandler);
  }

 private:
  rlimit _old{};
  void (*_oldHandler)(int) = nullptr;
};

TEST_F(SettingsStoreTest, FailedSaveLeavesThePreviousFileWhole) {
  SettingsStore store(File());
  store.SetString("USER_LOCALE", "English");
  ASSERT_TRUE(store.Save());
  const std::string before = ReadFile(File());

  store.SetString("persistedEncryptionKey", std::string(4096, 'k'));
  LogRecorder log;
  bool saved = true;
  {
    FileSizeLimit limit(1024);  // the new file cannot be written in full
    saved = store.Save().Ok();
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(log.Contains("could not be saved"));
  EXPECT_EQ(ReadFile(File()), before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.json"}) << "no temporary left";
  EXPECT_TRUE(store.IsDirty());
  EXPECT_EQ(store.GetString("persistedEncryptionKey").size(), 4096u) << "values stay in memory";

  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(File()).GetString("persistedEncryptionKey").size(), 4096u);
}

TEST_F(SettingsStoreTest, LeftoverTemporaryFromAnInterruptedSaveIsIgnored) {
  {
    SettingsStore store(File());
    store.SetInt("ReviewLeft", 1);
    ASSERT_TRUE(store.Save());
  }
  WriteFile(temp.Path() / "settings.json.tmp-abc123", "{\"ReviewLeft\": 0, \"half");
  SettingsStore store(File());
  EXPECT_FALSE(store.LoadedDamagedFile());
  EXPECT_EQ(store.GetInt("ReviewLeft"), 1);
}

TEST_F(SettingsStoreTest, SaveCreatesMissingFolders) {
  const fs::path file = temp.Path() / "a" / "b" / "settings.json";
  SettingsStore store(file);
  store.SetInt("x", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(file).GetInt("x"), 1);
}

TEST_F(SettingsStoreTest, SaveOverAFolderFailsCleanly) {
  fs::create_directories(File() / "inside");
  SettingsStore store(File());
  store.SetInt("x", 1);
  LogRecorder log;
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(log.Contains("could not be saved"));
  EXPECT_TRUE(fs::is_directory(File() / "inside"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStoreTest, DefaultStoreLivesInTheDataFolder) {
  engine::DataFolder::SetPath(temp.Path() / "data");
  SettingsStore::ResetDefault();
  SettingsStore::Default().SetInt("TimesLoaded", 9);
  EXPECT_EQ(&SettingsStore::Default(), &SettingsStore::Default());
  ASSERT_TRUE(SettingsStore::Default().Save());
  EXPECT_EQ(SettingsStore::Default().FilePath(), temp.Path() / "data" / "settings.json");
  SettingsStore::ResetDefault();
  EXPECT_EQ(SettingsStore::Default().GetInt("TimesLoaded"), 9);
  SettingsStore::ResetDefault();
  engine::DataFolder::ResetPath();
}

}  // namespace
