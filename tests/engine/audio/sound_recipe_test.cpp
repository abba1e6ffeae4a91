/*
 * Takes recipe JSON through ParseSoundRecipe into a SoundRecipe, then through SynthesizeSound into
 * a clip whose samples, peak, length and loop flag are measured. The synthesis tests share the
 * Parse helper, which records a test failure and carries on with an empty recipe if the text is
 * refused. Refused recipes form a table of BadRecipe rows run by one parameterised test, which
 * checks that no recipe comes back and that the message names the file and the faulty field.
 */
#include "engine/audio/sound_recipe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// Holds one layer of each of four types, so a single recipe serves both the parsing and the
// synthesis test. The parsing test indexes the layers 0 to 3, so their order matters.
constexpr const char* kClick = R"({
  "duration": 0.2, "seed": 4,
  "layers": [
    {"type": "noise", "color": "pink", "envelope": {"attack": 0.001, "decay": 0.05},
     "filter": {"type": "bandpass", "cutoff": [3000, 1000], "q": 2}},
    {"type": "tone", "wave": "square", "frequency": [900, 300], "gain": 0.5,
     "envelope": {"decay": 0.1, "shape": "linear"}},
    {"type": "partials", "partials": [{"frequency": 2000, "decay": 0.05}], "detune": 0.1},
    {"type": "grains", "count": 10, "grain": "noise", "frequency": [1000, 4000], "bias": 2}
  ]
})";

SoundRecipe Parse(const std::string& json) {
  std::string error;
  auto recipe = ParseSoundRecipe(json, "test.json", error);
  // EXPECT is needed here: gtest's ASSERT macros return without a value, which does not compile in
  // a function that returns a recipe.
  EXPECT_TRUE(recipe.has_value()) << error;
  return recipe.value_or(SoundRecipe{});
}

TEST(SoundRecipe, ParsesEveryLayerType) {
  const SoundRecipe recipe = Parse(kClick);
  ASSERT_EQ(recipe.layers.size(), 4u);
  EXPECT_EQ(recipe.layers[0].filter.type, SoundRecipe::FilterType::BandPass);
  // The cutoff pair [3000, 1000] is a sweep, and its second number lands in "to".
  EXPECT_FLOAT_EQ(recipe.layers[0].filter.cutoff.to, 1000);
  EXPECT_EQ(recipe.layers[1].wave, SoundRecipe::Wave::Square);
  EXPECT_TRUE(recipe.layers[1].envelope.linear);
  EXPECT_EQ(recipe.layers[2].partials.size(), 1u);
  EXPECT_EQ(recipe.layers[3].count, 10);
  EXPECT_TRUE(recipe.layers[3].noiseGrains);
}

TEST(SoundRecipe, SynthesisIsDeterministicAndLevelled) {
  const SoundRecipe recipe = Parse(kClick);
  const auto a = SynthesizeSound(recipe, "a");
  const auto b = SynthesizeSound(recipe, "b");
  // 0.2 s at 44100 samples a second is 8820 samples.
  ASSERT_EQ(a->SampleCount(), static_cast<size_t>(0.2 * 44100));
  // The two clips differ only in name, so equal samples show that the name does not influence the
  // noise.
  EXPECT_EQ(a->Samples(), b->Samples());
  EXPECT_NEAR(a->Peak(), 0.9f, 1e-4f);
  EXPECT_NEAR(a->Duration(), 0.2f, 1e-3f);
  SoundRecipe reseeded = recipe;
  reseeded.seed = 5;
  // Only the seed has changed, from 4 to 5, so a difference here proves that the seed reaches the
  // random layers.
  EXPECT_NE(SynthesizeSound(reseeded, "c")->Samples(), a->Samples());
}

TEST(SoundRecipe, EndsWithoutAClick) {
  const auto clip = SynthesizeSound(Parse(R"({"duration": 0.3, "layers": [
      {"type": "tone", "frequency": 440}]})"),
                                    "hold");
  // 440 Hz for 0.3 s is 132 whole cycles, yet the last sample falls one step before the end, where
  // a plain sine would still be at about 0.06 of its amplitude. Staying under 0.001 therefore
  // takes a fade at the end, as the layer gives no envelope.
  EXPECT_LT(std::fabs(clip->Samples().back()), 1e-3f);
  EXPECT_FALSE(clip->Loopable());
}

TEST(SoundRecipe, LoopsRunTheirEndIntoTheirStart) {
  const auto clip = SynthesizeSound(Parse(R"({"duration": 1.0, "loop": true, "layers": [
      {"type": "noise", "color": "brown"}]})"),
                                    "loop");
  EXPECT_TRUE(clip->Loopable());
  const auto& s = clip->Samples();
  EXPECT_LT(s.size(), 44100u);  // the cross-faded tail is gone
  // The jump from the last sample back to the first is no bigger than a normal step.
  float largestStep = 0;
  for (size_t i = 1; i < s.size(); ++i)
    largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
  // The seam may be half as large again as the biggest step inside the clip: with a largest step
  // of 0.02, a jump of up to 0.03 passes.
  EXPECT_LE(std::fabs(s.front() - s.back()), largestStep * 1.5f);
}

TEST(SoundRecipe, LayerStartDelaysTheLayer) {
  const auto clip = SynthesizeSound(Parse(R"({"duration": 0.5, "layers": [
      {"type": "tone", "frequency": 300, "start": 0.25}]})"),
                                    "late");
  float early = 0, late = 0;
  // Sample 11025 is 0.25 s at 44100 a second, the moment the layer starts. Samples before it count
  // as early and the rest as late.
  for (size_t i = 0; i < clip->SampleCount(); ++i) {
    (i < 11025 ? early : late) = std::max(i < 11025 ? early : late, std::fabs(clip->Samples()[i]));
  }
  // Exact zero, with no tolerance: no other layer sounds before the start.
  EXPECT_EQ(early, 0.0f);
  EXPECT_GT(late, 0.5f);
}

struct BadRecipe {
  // Becomes the test's name, so it must be unique in the table and hold only letters, digits and
  // underscores.
  const char* label;
  const char* json;
  const char* expected;  // part of the message, after the file name
};

class RecipeErrors : public ::testing::TestWithParam<BadRecipe> {};

TEST_P(RecipeErrors, NameTheFileAndField) {
  std::string error;
  EXPECT_FALSE(ParseSoundRecipe(GetParam().json, "assets/Audio/bad.json", error).has_value());
  // Searching backwards from position 0 can only match at the very start, so this is a "starts
  // with" check.
  EXPECT_EQ(error.rfind("assets/Audio/bad.json: ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// Fields are named by their full path with indexes from zero, so cutoff[1] is the second number of
// the pair. In StartAfterEnd the upper limit of 1 is the recipe's own duration, not a fixed bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeErrors,
    ::testing::Values(
        BadRecipe{"NotJson", "{\"duration\": 1,", "not valid JSON"},
        BadRecipe{"NotObject", "[1, 2]", "must be a JSON object"},
        BadRecipe{"NoDuration", R"({"layers": [{"type": "noise"}]})", "duration: is required"},
        BadRecipe{"TooLong", R"({"duration": 300, "layers": [{"type": "noise"}]})",
                  "duration: must be between 0.001 and 30"},
        BadRecipe{"NoLayers", R"({"duration": 1})", "layers: must be a list"},
        BadRecipe{"UnknownField",
                  R"({"duration": 1, "layers": [{"type": "noise", "colour": "pink"}]})",
                  "layers[0].colour: unknown field"},
        BadRecipe{"BadType", R"({"duration": 1, "layers": [{"type": "drum"}]})",
                  "layers[0].type: must be one of"},
        BadRecipe{
            "BadCutoff",
            R"({"duration": 1, "layers": [{"type": "noise", "filter": {"type": "lowpass", "cutoff": [500, 90000]}}]})",
            "layers[0].filter.cutoff[1]: must be between 20 and 20000"},
        BadRecipe{
            "FilterWithoutCutoff",
            R"({"duration": 1, "layers": [{"type": "noise", "filter": {"type": "lowpass"}}]})",
            "layers[0].filter.cutoff: is required"},
        BadRecipe{"ToneWithoutFrequency", R"({"duration": 1, "layers": [{"type": "tone"}]})",
                  "layers[0].frequency: is required"},
        BadRecipe{"EmptyPartials",
                  R"({"duration": 1, "layers": [{"type": "partials", "partials": []}]})",
                  "layers[0].partials: must be a list of 1 to 64"},
        BadRecipe{
            "BadPartial",
            R"({"duration": 1, "layers": [{"type": "partials", "partials": [{"frequency": 100, "decay": "long"}]}]})",
            "layers[0].partials[0].decay: must be a number"},
        BadRecipe{"TooManyGrains",
                  R"({"duration": 1, "layers": [{"type": "grains", "count": 1e7}]})",
                  "layers[0].count: must be between 1 and 5000"},
        BadRecipe{"BadLoop", R"({"duration": 1, "loop": "yes", "layers": [{"type": "noise"}]})",
                  "loop: must be true or false"},
        BadRecipe{"StartAfterEnd", R"({"duration": 1, "layers": [{"type": "noise", "start": 2}]})",
                  "layers[0].start: must be between 0 and 1"}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace engine
