// The saved progress: its file format, what counts as a save, and the atomic write.
#include "services/save_game.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/storage/settings_store.h"
#include "engine/testing/event_log_capture.h"
#include "services/save_format.h"

namespace Brakkon {
namespace {

namespace fs = std::filesystem;

// The save file opens only with the key held in the settings file, so every test keeps both in one
// temporary folder.
class SaveGameTest : public ::testing::Test {
 protected:
  SaveGameTest() {
    std::string pattern = (fs::temp_directory_path() / "brakkon-save-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    settings = std::make_unique<engine::SettingsStore>(folder / "settings.json");
  }
  ~SaveGameTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  fs::path SavePath() const { return folder / SaveGame::kFileName; }
  // The save gets a plain pointer to the current settings store. One opened before Restart must
  // not be used after it, because that store is gone by then.
  SaveGame Open() { return SaveGame(SavePath(), settings.get()); }
  /// The settings as a later run reads them.
  void Restart() {
    // The old store is dropped before the file is read again, so only what reached the disk comes
    // back.
    settings.reset();
    settings = std::make_unique<engine::SettingsStore>(folder / "settings.json");
  }
  std::string ReadBytes(const fs::path& file) const {
    // Binary mode keeps encrypted bytes unchanged. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteBytes(const fs::path& file, const std::string& bytes) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  /// A save holding an unlocked game with `highScore`, written by an earlier run.
  void WriteProgress(int64_t highScore) {
    SaveGame save = Open();
    save.LoadData();
    save.persistedData = {true, highScore};
    // A fatal assertion in a helper leaves only the helper, so the calling test still goes on and
    // is marked as failed.
    ASSERT_TRUE(save.SaveData());
    Restart();
  }

  fs::path folder;
  std::unique_ptr<engine::SettingsStore> settings;
};

TEST_F(SaveGameTest, FirstLaunchWritesDefaultsUnderANewKey) {
  engine::testing::EventLogCapture events;
  SaveGame save = Open();
  save.LoadData();
  EXPECT_FALSE(save.RaptorMinigameUnlocked());
  EXPECT_EQ(save.RaptorMinigameHighScore(), 0);
  const std::string key = settings->GetString(SaveGame::kKeySetting);
  // Base64 turns 32 bytes into 44 characters.
  EXPECT_EQ(key.size(), 44u);
  const auto size = fs::file_size(SavePath());
  const size_t json = PersistedDataJson({}).size();
  // The file is a 16-byte vector followed by whole 16-byte blocks. The default record is 60
  // characters of JSON, which pads to 64 and makes a file of 80 bytes.
  EXPECT_EQ((size - 16) % 16, 0u);
  EXPECT_GT(size - 16, json);  // PKCS#7 always pads
  // Loading without a save writes the defaults at once, and does so a single time.
  EXPECT_EQ(events.Count("save_written"), 1);
  // Only the owner may read either file.
  for (const fs::path& f : {SavePath(), folder / "settings.json"})
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << f;
  // The key is never in the event log.
  EXPECT_EQ(events.Text().find(key), std::string::npos);
  // The settings of the next run open the file.
  Restart();
  SaveGame again = Open();
  EXPECT_TRUE(again.DataLoaded());
}

// The score is above the largest unsigned 32-bit number, 4,294,967,295. Cut to 32 bits it would
// come back as 410,065,408.
TEST_F(SaveGameTest, ProgressSurvivesARestartBeyond32Bits) {
  WriteProgress(9'000'000'000);
  SaveGame save = Open();
  save.LoadData();
  EXPECT_TRUE(save.dataLoaded);
  EXPECT_TRUE(save.RaptorMinigameUnlocked());
  EXPECT_EQ(save.RaptorMinigameHighScore(), 9'000'000'000);
}

// The setters write the file themselves, so no SaveData call is needed. Passing false cannot take
// the unlock back but still saves, and the new key changes the bytes although the record is the
// same.
TEST_F(SaveGameTest, UnlockStaysOnAndEverySaveTakesANewKey) {
  SaveGame save = Open();
  save.LoadData();
  save.SetRaptorMinigameUnlocked(true);
  const std::string firstFile = ReadBytes(SavePath());
  const std::string firstKey = settings->GetString(SaveGame::kKeySetting);
  save.SetRaptorMinigameUnlocked(false);
  EXPECT_TRUE(save.RaptorMinigameUnlocked());
  EXPECT_NE(ReadBytes(SavePath()), firstFile);
  EXPECT_NE(settings->GetString(SaveGame::kKeySetting), firstKey);
  Restart();
  SaveGame again = Open();
  again.LoadData();
  EXPECT_TRUE(again.RaptorMinigameUnlocked());
}

TEST_F(SaveGameTest, TheRecordIsTheSpelledOutJson) {
  EXPECT_EQ(PersistedDataJson({true, 1520}),
            "{\"minigameRaptorUnlocked\":true,\"minigameRaptorHighScore\":1520}");
  // A missing field keeps its default; unknown keys are ignored.
  auto partial = ParsePersistedData("{\"minigameRaptorHighScore\":7,\"other\":1}");
  ASSERT_TRUE(partial) << partial.error;
  EXPECT_EQ(partial.value, (PersistedData{false, 7}));
  // The rejected texts include valid JSON that is not an object, a number where a boolean belongs,
  // a fraction, and 18446744073709551615, which does not fit a signed 64-bit score.
  for (const char* bad :
       {"", "[]", "{\"minigameRaptorUnlocked\":1}", "{\"minigameRaptorHighScore\":1.5}",
        "{\"minigameRaptorHighScore\":18446744073709551615}", "{\"a\":"})
    EXPECT_FALSE(ParsePersistedData(bad)) << bad;
}

// Each of these files is not a save made with the stored key: it counts as missing, is
// kept aside, and every other setting stays as it was.
TEST_F(SaveGameTest, AnUnreadableSaveIsKeptAsideAndTheRestIsKept) {
  // Each case alters copies of the file bytes and of the key in memory, and the loop then writes
  // both back before the simulated restart.
  struct Case {
    const char* name;
    std::function<void(std::string& file, std::string& key)> spoil;
  };
  // With a score of 1520 the file has 80 bytes. Removing 5 leaves an incomplete block, while
  // cutting to 32 leaves the vector and one whole block, so the length alone does not show that
  // damage.
  const Case cases[] = {
      {"wrong key",
       [](std::string&, std::string& key) {
         // Encoding another record yields a properly formed key that simply does not belong to
         // this file.
         auto other = EncodeSave({});
         key = other.value.key;
       }},
      {"truncated", [](std::string& file, std::string&) { file.resize(file.size() - 5); }},
      {"truncated to whole blocks", [](std::string& file, std::string&) { file.resize(32); }},
      {"flipped byte", [](std::string& file, std::string&) { file[file.size() - 1] ^= 0x01; }},
      {"flipped byte in the vector", [](std::string& file, std::string&) { file[0] ^= 0x80; }},
      {"foreign file", [](std::string& file, std::string&) { file = "{\"not\":\"a save\"}\n"; }},
      {"empty file", [](std::string& file, std::string&) { file.clear(); }},
      {"key not Base64", [](std::string&, std::string& key) { key = "not a key"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProgress(1520);
    settings->SetInt("RaptorUnlocked", 1);
    settings->SetString("USER_LOCALE", "de");
    ASSERT_TRUE(settings->Save());
    std::string file = ReadBytes(SavePath());
    std::string key = settings->GetString(SaveGame::kKeySetting);
    c.spoil(file, key);
    WriteBytes(SavePath(), file);
    settings->SetString(std::string(SaveGame::kKeySetting), key);
    ASSERT_TRUE(settings->Save());
    Restart();

    // Capture begins after WriteProgress, so only events from loading the spoiled save are
    // counted. Turning the log level off hides the expected messages without stopping the event
    // count.
    engine::testing::EventLogCapture events;
    engine::Log::SetLevel(engine::Log::Level::Off);
    SaveGame save = Open();
    save.LoadData();
    engine::Log::SetLevel(engine::Log::Level::Info);
    // A flipped byte may by chance leave valid padding; the record then fails as JSON.
    // Either way nothing of it is taken.
    EXPECT_EQ(save.persistedData, PersistedData{});
    EXPECT_EQ(events.Count("save_rejected"), 1);
    // Appending with += adds to the file name, where / would add a folder level. All cases share
    // one folder, so this also shows that the copy kept by the previous case has been replaced.
    EXPECT_EQ(ReadBytes(fs::path(SavePath()) += ".bad"), file);
    EXPECT_EQ(settings->GetInt("RaptorUnlocked"), 1);
    EXPECT_EQ(settings->GetString("USER_LOCALE"), "de");
    // A fresh save was written in its place, and it opens.
    Restart();
    SaveGame again = Open();
    EXPECT_TRUE(again.DataLoaded());
  }
}

// The file itself is intact here, but nothing can open it without the key. Progress goes back to
// the defaults and the unchanged bytes remain under the other name.
TEST_F(SaveGameTest, AMissingKeyStartsAfreshAndKeepsTheFileAside) {
  WriteProgress(40);
  settings->DeleteKey(SaveGame::kKeySetting);
  ASSERT_TRUE(settings->Save());
  const std::string old = ReadBytes(SavePath());
  engine::Log::SetLevel(engine::Log::Level::Off);
  SaveGame save = Open();
  save.LoadData();
  engine::Log::SetLevel(engine::Log::Level::Info);
  EXPECT_FALSE(save.RaptorMinigameUnlocked());
  EXPECT_EQ(ReadBytes(fs::path(SavePath()) += ".bad"), old);
}

// Moving the save aside must rename the link itself. Copying or writing through it would reach the
// file it points to.
TEST_F(SaveGameTest, ALinkedSaveIsMovedAsideWithoutTouchingItsTarget) {
  WriteProgress(40);
  const fs::path target = folder / "elsewhere.txt";
  WriteBytes(target, "keep me");
  fs::remove(SavePath());
  fs::create_symlink(target, SavePath());
  engine::Log::SetLevel(engine::Log::Level::Off);
  SaveGame save = Open();
  save.LoadData();
  engine::Log::SetLevel(engine::Log::Level::Info);
  EXPECT_EQ(ReadBytes(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(fs::path(SavePath()) += ".bad"));
  // This check is needed beside the next one, because is_regular_file follows links and would also
  // accept a link to an ordinary file.
  EXPECT_FALSE(fs::is_symlink(SavePath()));
  EXPECT_TRUE(fs::is_regular_file(SavePath()));
}

// A write that fails part-way (the file size limit stops it) leaves the old save and the
// key that opens it.
TEST_F(SaveGameTest, AFailedWriteLeavesTheOldSaveWhole) {
  WriteProgress(1520);
  const std::string oldFile = ReadBytes(SavePath());
  const std::string oldKey = settings->GetString(SaveGame::kKeySetting);
  {
    SaveGame save = Open();
    save.LoadData();
    // The field is changed directly so that nothing is written until SaveData runs under the
    // limit.
    save.persistedData.minigameRaptorHighScore = 99999;

    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Exceeding the file size limit raises this signal, which ends the process by default. Once it
    // is ignored, the write returns an error that SaveData can report.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered, so it can be raised again afterwards. At 20 bytes the write
    // stops inside a file that needs 80.
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    engine::Log::SetLevel(engine::Log::Level::Off);
    const engine::Status saved = save.SaveData();
    engine::Log::SetLevel(engine::Log::Level::Info);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    // The result is checked after the limit is lifted, since the limit applies to every file this
    // process writes.
    EXPECT_FALSE(saved);
  }
  EXPECT_EQ(ReadBytes(SavePath()), oldFile);
  // The old key must survive with the old file, because a new key stored before the failed write
  // would leave that file unreadable.
  EXPECT_EQ(settings->GetString(SaveGame::kKeySetting), oldKey);
  // The unfinished temporary file must be removed as well, or failed saves would pile up in the
  // folder.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  Restart();
  SaveGame again = Open();
  again.LoadData();
  EXPECT_EQ(again.RaptorMinigameHighScore(), 1520);
}

}  // namespace
}  // namespace Brakkon
