// Language tables: look-ups, missing keys, broken and missing tables, the stored choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/settings_store.h"
#include "engine/testing/test_world.h"
#include "engine/ui/text.h"
#include "services/localisation_controller.h"
#include "tests/support/test_files.h"

namespace {

using Quillmoor::LANGUAGE;
using Quillmoor::LocalisationController;

// Checks the language controller from three sides: the texts it hands out, the language it reports
// and the choice it leaves in the settings store for a later controller. The fixture gives each of
// its tests an empty data folder, a fresh store and the test tables, and only then spawns the
// controller, because a new controller picks its language as it is created. The plain tests at the
// end need no fixture: one checks the name helpers, the other loads the shipped tables.
class LocalisationTest : public ::testing::Test {
 protected:
  LocalisationTest() {
    const auto dir = std::filesystem::path(Brakkon::test::TestFile("data"));
    // A choice left by an earlier run would otherwise decide the starting language.
    std::filesystem::remove_all(dir);
    engine::DataFolder::SetPath(dir.string());
    engine::SettingsStore::ResetDefault();
    world.UseAssets(UI_TEST_CONTENT);
    controller = world.Spawn("Localisation")->AddComponent<LocalisationController>();
  }
  // This body runs before the members are destroyed, so the world and its controller are still
  // alive when the store is reset.
  ~LocalisationTest() override { engine::SettingsStore::ResetDefault(); }
  engine::testing::TestWorld world;
  // Owned by the world; it dangles once a test has destroyed the object and stepped.
  LocalisationController* controller = nullptr;
};

TEST_F(LocalisationTest, StartsInEnglishAndTextsFollowALanguageChange) {
  EXPECT_EQ(controller->currentLanguage, LANGUAGE::English);
  engine::Text* text = world.Spawn("Label")->AddComponent<engine::Text>();
  Quillmoor::UILocalisedText::Attach(*text, "Play");
  EXPECT_EQ(text->text, "Play");
  EXPECT_TRUE(controller->SetLocalisation(LANGUAGE::Japanese));
  EXPECT_EQ(text->text, "プレイ");
  EXPECT_EQ(text->language, "ja");
  // The choice is stored under the language's name, not under the code "ja" that the text carries.
  EXPECT_EQ(engine::SettingsStore::Default().GetString("USER_LOCALE"), "Japanese");
}

TEST_F(LocalisationTest, AMissingKeyShowsTheKey) {
  EXPECT_EQ(controller->GetText("NoSuchKey"), "NoSuchKey");
  // Asked twice, as the first miss must not change the second answer.
  EXPECT_EQ(controller->GetText("NoSuchKey"), "NoSuchKey");
}

TEST_F(LocalisationTest, BrokenOrMissingTablesFallBackToEnglish) {
  // Starts away from English, so the broken German table shows a real fall back and not a language
  // that merely stayed.
  controller->SetLocalisation(LANGUAGE::Japanese);
  for (LANGUAGE bad : {LANGUAGE::German, LANGUAGE::Thai}) {  // broken JSON, no file
    EXPECT_FALSE(controller->SetLocalisation(bad));
    EXPECT_EQ(controller->currentLanguage, LANGUAGE::English);
    EXPECT_EQ(controller->GetText("Play"), "Play");
  }
}

TEST_F(LocalisationTest, TheStoredLanguageIsLoadedByTheNextController) {
  controller->SetLocalisation(LANGUAGE::Japanese);
  world->Destroy(controller->GetSceneObject());
  world.Step();
  auto* next = world.Spawn("Localisation")->AddComponent<LocalisationController>();
  EXPECT_EQ(next->currentLanguage, LANGUAGE::Japanese);
}

// The command line's language is where the run starts; the player's choice after it is what
// the next scene finds.
TEST_F(LocalisationTest, TheStartLanguageGivesWayToThePlayersChoice) {
  world->Destroy(controller->GetSceneObject());
  world.Step();
  // Set once the fixture's controller is gone, so the next one to be created is the one that takes
  // it.
  LocalisationController::startLanguage = LANGUAGE::Japanese;
  auto* first = world.Spawn("Localisation")->AddComponent<LocalisationController>();
  EXPECT_EQ(first->currentLanguage, LANGUAGE::Japanese);
  // The player's choice also empties startLanguage; left in place, it would put the next
  // controller back into Japanese.
  Quillmoor::UIButtonLocalisation::onLanguageSelectedE.Raise(LANGUAGE::English);
  EXPECT_EQ(first->currentLanguage, LANGUAGE::English);
  world->Destroy(first->GetSceneObject());
  world.Step();
  auto* next = world.Spawn("Localisation")->AddComponent<LocalisationController>();
  EXPECT_EQ(next->currentLanguage, LANGUAGE::English);
  EXPECT_FALSE(LocalisationController::startLanguage);
}

TEST(LanguageNamesTest, MatchExactly) {
  EXPECT_EQ(Quillmoor::LanguageNamed("Arabic"), LANGUAGE::Arabic);
  EXPECT_FALSE(Quillmoor::LanguageNamed("english"));
  EXPECT_TRUE(Quillmoor::IsRightToLeft(LANGUAGE::Hebrew));
  EXPECT_FALSE(Quillmoor::IsRightToLeft(LANGUAGE::Thai));
}

}  // namespace

namespace {

// Every shipped language has a text for every key of the English table.
TEST(ShippedLanguagesTest, EveryTableTranslatesEveryInterfaceText) {
  engine::testing::TestWorld world;
  world.UseAssets();
  auto* controller = world.Spawn("Localisation")->AddComponent<LocalisationController>();
  // Only the keys listed here are checked, so a new interface text is covered once its key is
  // added.
  std::vector<std::string> keys = {"Play",       "Settings", "Reset",    "Rooms", "Detonate",
                                   "Explosives", "Guns",     "Advanced", "Misc",  "Controllables",
                                   "Graphics",   "SoundOn",  "SoundOff", "Exit",  "Gravity"};
  for (int i = 0; i < Quillmoor::kLanguageCount; ++i) {
    const auto language = static_cast<LANGUAGE>(i);
    // Stops at a table that fails to load: the controller would have fallen back to English, and
    // the keys would then be looked up in the wrong language.
    ASSERT_TRUE(controller->SetLocalisation(language)) << Quillmoor::NameOf(language);
    for (const std::string& key : keys)
      EXPECT_TRUE(controller->HasText(key)) << Quillmoor::NameOf(language) << " lacks " << key;
  }
  // Setting a language also stores it, so the run does not end with the last one of the loop as
  // the saved choice.
  controller->SetLocalisation(LANGUAGE::English);
}

}  // namespace
