// Every loader of player-editable files given the same hostile inputs: each is an error
// that names the file, never a crash, a stack overflow or a huge allocation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/sound_library.h"
#include "engine/audio/sound_recipe.h"
#include "engine/content/content_loader.h"
#include "engine/core/json_document.h"
#include "engine/testing/test_world.h"
#include "tests/support/test_files.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

// `levels` objects, each the only child of the one above.
std::string NestedChildren(int levels) {
  // Built with flat loops, so the generator itself cannot run out of stack at 30000 levels. Two
  // levels give an object whose children hold an object whose children hold {}. Each level adds an
  // object and an array, so the JSON is 2 * levels + 1 deep.
  std::string text;
  for (int i = 0; i < levels; ++i)
    text += R"({"name": "n", "children": [)";
  text += "{}";
  for (int i = 0; i < levels; ++i)
    text += "]}";
  return text;
}

using LoadFn = std::function<std::string(std::string_view text)>;

// This and the next three functions reduce each loader to the same shape: text in, error message
// out, with an empty string meaning success.
std::string LoadContent(std::string_view text) {
  TestWorld world;
  Loaded<SceneObject*> t = LoadTemplateFromText(world.GetEngine(), nullptr, text, "f.json", "f");
  return t.error;
}
std::string LoadRecipe(std::string_view text) {
  std::string error;
  (void)ParseSoundRecipe(text, "f.json", error);
  return error;
}
std::string LoadMixer(std::string_view text) {
  AudioMixer mixer;
  std::string error;
  (void)LoadMixerSettings(text, "f.json", mixer, error);
  return error;
}
std::string LoadController(std::string_view text) {
  return ParseAnimatorController(text, "f.json").error;
}

struct Loader {
  const char* name;
  LoadFn load;
};
// A loader added here is run against every hostile text. The name becomes part of a test name, so
// it may hold only letters, digits and underscores.
const Loader kLoaders[] = {{"Content", LoadContent},
                           {"SoundRecipe", LoadRecipe},
                           {"Mixer", LoadMixer},
                           {"AnimatorController", LoadController}};

struct HostileText {
  const char* name;
  std::string text;
  std::string error;  // the start of the expected error
};

// Every loader must give the same message for a text, so these checks have to come before a loader
// looks at its own fields. The brackets are balanced, leaving depth as the only fault. The
// oversized text is a valid JSON string of the maximum size plus two quotes, so it is 2 bytes
// over. A double ends near 1.8e308, well below 1e400.
const HostileText kTexts[] = {
    {"NumberBeyondADouble", R"({"duration": 1e400})", "f.json: a number is too large"},
    {"NegativeNumberBeyondADouble", R"({"a": [-1e999]})", "f.json: a number is too large"},
    {"NestedArrays", std::string(30000, '[') + std::string(30000, ']'),
     "f.json: nested more than 128 levels deep"},
    {"NestedChildren", NestedChildren(30000), "f.json: nested more than 128 levels deep"},
    {"LargerThanAnyFile", "\"" + std::string(kMaxJsonFileBytes, 'x') + "\"",
     "f.json: the file is larger than 8 MB"},
    {"Truncated", R"({"a": )", "f.json: not valid JSON"},
};

class HostileFileTest : public ::testing::TestWithParam<std::tuple<Loader, HostileText>> {};

TEST_P(HostileFileTest, IsAnErrorNamingTheFile) {
  const auto& [loader, input] = GetParam();
  const std::string error = loader.load(input.text);
  // Only the start is compared, so a loader may add detail after it. The printed message is cut to
  // 300 characters in case it quotes a huge input.
  EXPECT_EQ(error.rfind(input.error, 0), 0u) << error.substr(0, 300);
}

// Four loaders times six texts gives 24 tests, with names such as Content_NestedArrays.
INSTANTIATE_TEST_SUITE_P(Cases, HostileFileTest,
                         ::testing::Combine(::testing::ValuesIn(kLoaders),
                                            ::testing::ValuesIn(kTexts)),
                         [](const ::testing::TestParamInfo<std::tuple<Loader, HostileText>>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" +
                                  std::get<1>(p.param).name;
                         });

TEST(HostileContentTest, DeepButReasonableContentStillLoads) {
  // 40 levels make JSON 81 deep, below the limit of 128.
  EXPECT_EQ(LoadContent(NestedChildren(40)), "");
}

TEST(HostileContentTest, ALinkOutOfTheContentFolderIsNotFollowed) {
  const fs::path root = Brakkon::test::TestFile("links");
  // A failed assertion below skips the clean-up at the end, and create_symlink throws if the link
  // already exists, so leftovers are removed first.
  fs::remove_all(root);
  fs::create_directories(root / "content" / "Props");
  std::ofstream(root / "secret.json") << R"({"name": "Secret"})";
  std::ofstream(root / "content" / "Props" / "Crate.json") << R"({"name": "Crate"})";
  // The link's own path lies inside the content folder and only its target is outside, so checking
  // the text of the path would not catch it.
  fs::create_symlink(root / "secret.json", root / "content" / "Props" / "Leak.json");
  fs::create_symlink(root / "content" / "Props" / "Crate.json",
                     root / "content" / "Props" / "Alias.json");
  TestWorld world;
  Resources& resources = world.UseAssets(root / "content");
  EXPECT_FALSE(resources.Resolve("Props/Leak"));
  const Loaded<SceneObject*> leak = resources.LoadTemplate("Props/Leak");
  ASSERT_FALSE(leak);
  // The error must not reveal anything of the file behind the link.
  EXPECT_EQ(leak.error.find("Secret"), std::string::npos) << leak.error;
  EXPECT_TRUE(resources.LoadTemplate("Props/Alias")) << "a link inside the folder is fine";
  fs::remove_all(root);
}

}  // namespace
}  // namespace engine::testing
