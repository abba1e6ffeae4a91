/*
 * Checks loading from the asset side: the shipped recipes, folders with bad files or links, and
 * the mixer settings file. LoadFolder adds what it can read to a SoundLibrary under the file's
 * name without its extension, and collects one message for each file it rejects. The mixer loaders
 * instead return false with one message and leave the mixer as it was. Tests that need special
 * files write them under gtest's temporary folder and remove them again.
 */
#include "engine/audio/sound_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_mixer.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
const std::string kAudioFolder = std::string(BRAKKON_SOURCE_ASSETS) + "/Audio";

// The folder is loaded once, on the first call, and shared by all the parameterized tests. A load
// error is therefore reported in whichever test calls this first.
const SoundLibrary& GameSounds() {
  static const SoundLibrary library = [] {
    SoundLibrary l;
    std::vector<std::string> errors;
    l.LoadFolder(kAudioFolder, errors);
    for (const std::string& e : errors)
      ADD_FAILURE() << e;
    return l;
  }();
  return library;
}

// Every clip field of the material table and the sounds the weapons, breakables and the
// interface ask for.
const char* const kRequired[] = {"rock",
                                 "wood",
                                 "wood_floor",
                                 "glass",
                                 "light_metal",
                                 "dummy",
                                 "metal",
                                 "barrel",
                                 "plastic",
                                 "wall",
                                 "cereal",
                                 "trolley",
                                 "melon",
                                 "card",
                                 "can",
                                 "juice",
                                 "pipe",
                                 "window",
                                 "explosion",
                                 "gunshot",
                                 "minigun_shot",
                                 "shotgun_blast",
                                 "rocket_launch",
                                 "bow_twang",
                                 "reload",
                                 "empty_click",
                                 "throw_whoosh",
                                 "whoosh",
                                 "minigun_spin_down",
                                 "laser_beam",
                                 "attractor_hum",
                                 "tornado_wind",
                                 "earthquake_rumble",
                                 "drone_motor",
                                 "propeller_break",
                                 "ripper_launch",
                                 "ripper_bounce",
                                 "black_hole",
                                 "portal_pass",
                                 "planet_shot",
                                 "glass_smash_large",
                                 "glass_smash_medium",
                                 "glass_smash_small",
                                 "glass_clink",
                                 "wood_break",
                                 "limb_burst",
                                 "soft_thud",
                                 "button_click",
                                 "fire_crackle"};

class GameSound : public ::testing::TestWithParam<const char*> {};

TEST_P(GameSound, ExistsAndIsAudible) {
  const AudioClipHandle clip = GameSounds().Find(GetParam());
  ASSERT_NE(clip, nullptr) << GetParam() << ".json is missing from " << kAudioFolder;
  // The bounds catch recipes that are practically empty or far too long for an effect.
  EXPECT_GT(clip->Duration(), 0.02f);
  EXPECT_LT(clip->Duration(), 5.0f);
  EXPECT_GT(clip->Peak(), 0.5f);
  // Not a single spike: a fair share of the sound carries energy.
  size_t loud = 0;
  for (float s : clip->Samples())
    loud += std::fabs(s) > 0.01f;
  // More than one sample in twenty must exceed 0.01. A clip of 44100 samples needs at least 2206
  // of them, so a loud click followed by silence passes the peak check but fails here.
  EXPECT_GT(loud, clip->SampleCount() / 20);
}

// The sound names serve as test names, so they may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Recipes, GameSound, ::testing::ValuesIn(kRequired),
                         [](const auto& p) { return std::string(p.param); });

TEST(SoundLibrary, BadFilesAreReportedAndTheRestStillLoad) {
  const fs::path folder = fs::path(::testing::TempDir()) / "recipes_mixed";
  // Leftovers of an interrupted run would change the counts below.
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before the folder is loaded.
  std::ofstream(folder / "good.json") << R"({"duration": 0.1, "layers": [{"type": "noise"}]})";
  std::ofstream(folder / "broken.json") << R"({"duration": 0.1, "layers": [{"type": "nois"}]})";
  std::ofstream(folder / "mixer.json") << R"({"groups": []})";  // not a recipe
  std::ofstream(folder / "notes.txt") << "ignored";
  SoundLibrary library;
  std::vector<std::string> errors;
  library.LoadFolder(folder.string(), errors);
  // Only the misspelled layer type is reported. The mixer file and the text file are passed over
  // without a message, and neither counts as a sound.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken.json: layers[0].type"), std::string::npos) << errors[0];
  EXPECT_NE(library.Find("good"), nullptr);
  EXPECT_EQ(library.Find("broken"), nullptr);
  EXPECT_EQ(library.Size(), 1u);
  fs::remove_all(folder);
}

TEST(SoundLibrary, LinksAreFollowedOnlyInsideTheContentFolder) {
  // The allowed area is the parent of the Audio folder, not just the folder that is loaded. That
  // is why Shared lies beside Audio, and the second tree lies outside both.
  const fs::path content = fs::path(::testing::TempDir()) / "linked_content";
  const fs::path outside = fs::path(::testing::TempDir()) / "linked_outside";
  fs::remove_all(content);
  fs::remove_all(outside);
  fs::create_directories(content / "Audio");
  fs::create_directories(content / "Shared");
  fs::create_directories(outside);
  const char* recipe = R"({"duration": 0.1, "layers": [{"type": "noise"}]})";
  std::ofstream(outside / "secret.json") << recipe;
  std::ofstream(content / "Shared" / "kept.json") << recipe;
  fs::create_symlink(outside / "secret.json", content / "Audio" / "stolen.json");
  // This link has a recipe's extension but leads to a directory.
  fs::create_symlink(outside, content / "Audio" / "away.json");
  // A relative target is resolved from the folder holding the link, so this leads to
  // Shared/kept.json within the content folder.
  fs::create_symlink("../Shared/kept.json", content / "Audio" / "inside.json");
  // The target does not exist, so this link cannot be resolved at all.
  fs::create_symlink(content / "Audio" / "nowhere", content / "Audio" / "dangling.json");
  SoundLibrary library;
  std::vector<std::string> errors;
  library.LoadFolder((content / "Audio").string(), errors);
  // The sound takes the name of the link, not that of the file it leads to.
  EXPECT_NE(library.Find("inside"), nullptr) << "a link inside the content folder is read";
  EXPECT_EQ(library.Find("stolen"), nullptr);
  EXPECT_EQ(library.Find("away"), nullptr);
  EXPECT_EQ(library.Find("dangling"), nullptr);
  EXPECT_EQ(library.Size(), 1u);
  // Each of the three refused links has its own message; none is dropped silently.
  ASSERT_EQ(errors.size(), 3u);
  for (const std::string& e : errors) {
    EXPECT_NE(e.find("is not read"), std::string::npos) << e;
    EXPECT_EQ(e.find("secret"), std::string::npos) << "the linked file is not quoted: " << e;
  }
  fs::remove_all(content);
  fs::remove_all(outside);
}

TEST(SoundLibrary, MissingFolderIsAnError) {
  SoundLibrary library;
  std::vector<std::string> errors;
  library.LoadFolder("/nonexistent/Audio", errors);
  ASSERT_EQ(errors.size(), 1u);
  // The message has to name the folder, so that a wrong path can be spotted.
  EXPECT_NE(errors[0].find("/nonexistent/Audio"), std::string::npos);
}

TEST(MixerSettings, GameMixerFileHasBothSnapshots) {
  AudioMixer mixer;
  // Weapons is not added here, so finding it later shows that the file created it.
  mixer.AddGroup("SFX");
  mixer.AddGroup("Music");
  mixer.AddGroup("UI");
  std::string error;
  ASSERT_TRUE(LoadMixerFile(kAudioFolder + "/mixer.json", mixer, error)) << error;
  ASSERT_NE(mixer.FindSnapshot("standard"), nullptr);
  ASSERT_NE(mixer.FindSnapshot("openSpace"), nullptr);
  EXPECT_GE(mixer.FindGroup("Weapons"), 0);
  // With zero seconds the values apply at once, and no Update is needed before reading them.
  mixer.TransitionTo("openSpace", 0);
  EXPECT_LT(mixer.EffectiveLowPassHz(mixer.FindGroup("Weapons")), 2000);
  mixer.TransitionTo("standard", 0);
  // Going back to the standard snapshot must open the filter completely, undoing what openSpace
  // set.
  EXPECT_FLOAT_EQ(mixer.EffectiveLowPassHz(mixer.FindGroup("Weapons")), kNoLowPassHz);
}

// The expected text is only a part of the message, so a case can leave out the file name in front.
struct BadMixer {
  const char* label;
  const char* json;
  const char* expected;
};

class MixerErrors : public ::testing::TestWithParam<BadMixer> {};

TEST_P(MixerErrors, NameTheFieldAndChangeNothing) {
  AudioMixer mixer;
  mixer.AddGroup("SFX");
  std::string error;
  EXPECT_FALSE(LoadMixerSettings(GetParam().json, "mixer.json", mixer, error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  // The two groups are the built-in master and SFX. In the UnknownGroup case the file also
  // declares a valid group X before the faulty snapshot, so a count of 2 shows that nothing is
  // applied until the whole file has passed.
  EXPECT_EQ(mixer.GroupCount(), 2);
  EXPECT_EQ(mixer.FindSnapshot("a"), nullptr);
}

// These cases cover bad references, values out of range, an unknown key and text that is not JSON.
// Where a field is at fault, the message gives its full path, such as snapshots.a.SFX.volume.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixerErrors,
    ::testing::Values(
        BadMixer{"UnknownParent", R"({"groups": [{"name": "X", "parent": "Nope"}]})",
                 "mixer.json: groups[0].parent: no group named 'Nope'"},
        BadMixer{"UnknownGroup",
                 R"({"groups": [{"name": "X"}], "snapshots": {"a": {"Y": {"volume": 1}}}})",
                 "snapshots.a.Y: no such mixer group"},
        BadMixer{"VolumeRange", R"({"snapshots": {"a": {"SFX": {"volume": 2}}}})",
                 "snapshots.a.SFX.volume: must be between 0 and 1"},
        BadMixer{"CutoffRange", R"({"snapshots": {"a": {"SFX": {"lowPass": 1}}}})",
                 "snapshots.a.SFX.lowPass: must be between 10 and 22000"},
        BadMixer{"UnknownSetting", R"({"snapshots": {"a": {"SFX": {"gain": 1}}}})",
                 "snapshots.a.SFX.gain: unknown field"},
        BadMixer{"NotJson", "{", "not valid JSON"}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace engine
