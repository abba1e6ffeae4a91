/*
 * Creates the audio system on the Null backend, so no sound card is needed, and checks what it
 * loads from the asset folder. An Engine that is given the system drives it through Frame, which
 * advances both mixer transitions and playing sounds. The clip field test loads, copies and
 * describes a field whose content value is the name of a sound in the library of the living
 * system.
 */
#include "engine/audio/audio_system.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip_field.h"
#include "engine/audio/audio_source.h"
#include "tests/engine/audio/audio_test_helpers.h"

namespace engine {
namespace {

const std::string kAudioFolder = std::string(BRAKKON_SOURCE_ASSETS) + "/Audio";

// Each warning is turned into a test failure, so the shipped audio files must load without any.
// The null check uses EXPECT because a gtest ASSERT cannot be used in a function that returns a
// value; a null result still reaches the caller.
std::unique_ptr<AudioSystem> NullAudio(const std::string& folder = kAudioFolder) {
  AudioDeviceOptions options;
  options.backend = AudioBackendKind::Null;
  std::string error;
  std::vector<std::string> warnings;
  auto system = AudioSystem::Create(options, folder, error, &warnings);
  EXPECT_NE(system, nullptr) << error;
  for (const std::string& w : warnings)
    ADD_FAILURE() << w;
  return system;
}

TEST(AudioSystem, LoadsTheGameSoundsAndMixer) {
  auto system = NullAudio();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(AudioSystem::Current(), system.get());
  EXPECT_NE(system->Sounds().Find("explosion"), nullptr);
  EXPECT_NE(system->Mixer().FindSnapshot("openSpace"), nullptr);
  // Destroying the system also clears the global pointer, so no stale one is left for later tests.
  system.reset();
  EXPECT_EQ(AudioSystem::Current(), nullptr);
}

TEST(AudioSystem, FrameLoopAdvancesTransitionsInRealTime) {
  Engine engine;
  // The engine takes ownership; the raw pointer is valid as long as the engine lives.
  AudioSystem* audio = engine.AddSystem(NullAudio());
  ASSERT_NE(audio, nullptr);
  engine.GetClock().SetTimeScale(0.2f);  // slow motion must not stretch the mix change
  audio->Mixer().TransitionTo("openSpace", 2.0f);
  const int sfx = audio->Mixer().FindGroup("SFX");
  // In scaled time only 0.2 s would pass here, leaving the volume near 0.96 instead of 0.8.
  for (int frame = 0; frame < 50; ++frame)
    engine.Frame(0.02);                                        // 1 s of real time
  EXPECT_NEAR(audio->Mixer().Group(sfx).volume, 0.8f, 0.01f);  // halfway from 1 to 0.6
  // These frames bring the total to 2.2 s, past the 2 s transition, so the targets are reached
  // exactly.
  for (int frame = 0; frame < 60; ++frame)
    engine.Frame(0.02);
  EXPECT_FLOAT_EQ(audio->Mixer().Group(sfx).volume, 0.6f);
  EXPECT_FLOAT_EQ(audio->Mixer().Group(sfx).lowPassHz, 700.0f);
}

TEST(AudioSystem, SoundsFinishAsFramesPass) {
  Engine engine;
  AudioSystem* audio = engine.AddSystem(NullAudio());
  AudioSource source(audio->Device());
  source.PlayOneShot(audio->Sounds().Find("gunshot"));  // 0.6 s
  engine.Frame(0.3);
  EXPECT_TRUE(source.IsPlaying());
  // The total is now 0.65 s, just past the end of the clip.
  engine.Frame(0.35);
  EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioSystem, BrokenFilesAreWarningsNotFailures) {
  AudioDeviceOptions options;
  options.backend = AudioBackendKind::Null;
  std::string error;
  std::vector<std::string> warnings;
  auto system = AudioSystem::Create(options, "/nonexistent/Audio", error, &warnings);
  ASSERT_NE(system, nullptr) << error;
  // A missing folder gives one warning in all and leaves a working system with an empty library.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(system->Sounds().Size(), 0u);
}

// A load context that collects errors, as the content loader would report them.
class RecordingContext final : public LoadContext {
 public:
  void Error(std::string_view message) override { errors.emplace_back(message); }
  // Deferred references are dropped: the clip is expected to be set as soon as Load returns.
  void DeferReference(const ContentNode&, std::string, std::function<bool(SceneObject*)>) override {
  }
  std::vector<std::string> errors;
};

// Maps each object to itself, as a clip field has no scene objects to redirect.
class IdentityCopy final : public CopyContext {
 public:
  Object* Map(Object* source) const override { return source; }
};

TEST(AudioClipField, ContentNamesASoundOfTheLibrary) {
  // Load receives no library, so this system has to stay alive while the names are looked up.
  auto system = NullAudio();
  const nlohmann::json values = nlohmann::json::parse(R"(["wood", "", null, "nope", 3])");
  RecordingContext ctx;
  AudioClipHandle clip;
  FieldCodec<AudioClipHandle>::Load(clip, ContentNode(&values[0]), ctx);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Name(), "wood");
  EXPECT_EQ(FieldCodec<AudioClipHandle>::Describe(clip), "\"wood\"");
  AudioClipHandle copy;
  FieldCodec<AudioClipHandle>::Copy(copy, clip, IdentityCopy());
  // A copy shares the same clip object instead of duplicating its samples.
  EXPECT_EQ(copy, clip);
  FieldCodec<AudioClipHandle>::Load(clip, ContentNode(&values[1]), ctx);
  EXPECT_EQ(clip, nullptr);
  // The field is filled again before each load, so a null afterwards shows that the load cleared
  // it.
  clip = copy;
  FieldCodec<AudioClipHandle>::Load(clip, ContentNode(&values[2]), ctx);
  EXPECT_EQ(clip, nullptr);
  EXPECT_TRUE(ctx.errors.empty());
  // A missing sound is skipped: the field plays silence, and the content still loads.
  clip = copy;
  FieldCodec<AudioClipHandle>::Load(clip, ContentNode(&values[3]), ctx);
  EXPECT_EQ(clip, nullptr);
  EXPECT_TRUE(ctx.errors.empty());
  // A value of the wrong type is an error in the content, unlike a name that is not found.
  FieldCodec<AudioClipHandle>::Load(clip, ContentNode(&values[4]), ctx);
  ASSERT_EQ(ctx.errors.size(), 1u);
  EXPECT_NE(ctx.errors[0].find("expected the name of a sound"), std::string::npos);
}

}  // namespace
}  // namespace engine
