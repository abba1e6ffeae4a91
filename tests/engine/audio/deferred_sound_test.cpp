// Sounds made on first use: a library load synthesizes nothing, and a deferred clip
// announces exactly the samples it later makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/sound_library.h"
#include "engine/audio/sound_recipe.h"

namespace engine {
namespace {

struct CountCase {
  const char* name;
  const char* json;
};

class DeferredSoundCount : public ::testing::TestWithParam<CountCase> {};

// Builds the same recipe twice, once synthesized right away and once deferred, and compares the
// two.
TEST_P(DeferredSoundCount, MatchesWhatSynthesisMakes) {
  std::string error;
  const auto recipe = ParseSoundRecipe(GetParam().json, "test.json", error);
  ASSERT_TRUE(recipe.has_value()) << error;
  const auto made = SynthesizeSound(*recipe, "made");
  const auto deferred = DeferredSound(*recipe, "deferred");
  EXPECT_FALSE(deferred->IsMade());
  // Length and duration are asked for before the samples on purpose: Samples() is the call that
  // triggers synthesis, and after it the check that nothing was made yet would be meaningless.
  EXPECT_EQ(deferred->SampleCount(), made->SampleCount());
  EXPECT_FLOAT_EQ(deferred->Duration(), made->Duration());
  EXPECT_FALSE(deferred->IsMade()) << "the length is known without synthesis";
  EXPECT_EQ(deferred->Samples(), made->Samples());
  EXPECT_TRUE(deferred->IsMade());
}

// The looping recipes and the uneven durations are where an announced length could differ from the
// real one. For example, 0.00105 s at 8000 Hz is 8.4 samples, and both paths must round it the
// same way.
INSTANTIATE_TEST_SUITE_P(
    Recipes, DeferredSoundCount,
    ::testing::Values(
        CountCase{"plain", R"({"duration": 0.2, "layers": [{"type": "tone", "frequency": 440}]})"},
        CountCase{"loop", R"({"duration": 1.0, "loop": true,
                             "layers": [{"type": "noise", "color": "brown"}]})"},
        CountCase{"shortLoop", R"({"duration": 0.00105, "sampleRate": 8000, "loop": true,
                                  "layers": [{"type": "tone", "frequency": 100}]})"},
        CountCase{"odd", R"({"duration": 0.123457, "sampleRate": 22050,
                            "layers": [{"type": "tone", "frequency": 300}]})"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DeferredSound, TheShippedSoundsLoadWithoutSynthesis) {
  SoundLibrary library;
  std::vector<std::string> errors;
  library.LoadFolder(std::string(BRAKKON_SOURCE_ASSETS) + "/Audio", errors);
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_GT(library.Size(), 10u);
  for (const std::string& name : library.Names()) {
    const AudioClipHandle clip = library.Find(name);
    // A clip already made here would mean that loading the folder had paid for its synthesis.
    EXPECT_FALSE(clip->IsMade()) << name;
    EXPECT_GT(clip->SampleCount(), 0u) << name;
  }
}

}  // namespace
}  // namespace engine
