/*
 * Checks AudioController by what reaches the output: the fixture opens a loopback audio device,
 * loads the project's mixer file, registers short sine clips and builds the controller from JSON.
 * Tests then ask for sounds and look at the per-frame sound count, the device's active voices, the
 * state of the sources and the loudness of samples they render themselves. Stepping the world
 * starts a new frame and so a new sound allowance, while rendering plays the clips onward. Two
 * tests stand outside the fixture: one has no audio system, the other loads the game's own sounds
 * instead of sine tones.
 */
#include "services/audio_controller.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_library.h"
#include "engine/content/content_loader.h"
#include "engine/core/event_log.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "tests/engine/audio/audio_test_helpers.h"

namespace Brakkon::test {
namespace {

using engine::AudioClipHandle;
using engine::AudioSource;
using engine::SceneObject;
using engine::Vec3;
using engine::testing::TestWorld;
using Material = ObjectProperties::ObjectMaterialProperty;

// At 44100 frames a second a block of 441 frames is exactly 10 ms, so the tenths of a second
// rendered below are whole numbers of blocks.
constexpr int kRate = 44100;
constexpr int kBlock = 441;

// The clip names the material fields are loaded with, in the order of the material values.
const std::vector<std::string> kMaterialClipNames = {
    "rock",  "wood", "glass", "metal", "plastic", "woodFloor", "wall",   "cereal",     "trolley",
    "melon", "card", "can",   "juice", "pipe",    "window",    "barrel", "lightMetal", "dummy"};

// A room's sound service as a content file would set it up: three output sources, a button
// source with its click and one clip per material.
std::string ControllerJson() {
  // Paired by index with kMaterialClipNames, e.g. entry 7 gives "_cereal": "cereal". Both lists
  // must keep the same order and length, because the loop below takes its bound from the names
  // alone.
  const char* fields[] = {"_rockSound",       "_woodSound",      "_glassSound", "_metalSound",
                          "_plasticSound",    "_woodFloorSound", "_wallSound",  "_cereal",
                          "_trolley",         "_melon",          "_card",       "_can",
                          "_juice",           "_pipe",           "_window",     "_barrelSound",
                          "_lightMetalSound", "_dummySound"};
  // The text stops inside the component object so that the material fields can be appended. The
  // order of _audioSources matters: PlaySound's priority picks the source by index, so 1 is
  // Impacts and 2 is Weapons.
  std::string json = R"({"name": "Audio", "components": [{"type": "AudioController",
    "_audioSources": [{"group": "SFX"}, {"group": "Impacts"}, {"group": "Weapons"}],
    "_buttonSource": {"group": "UI", "clip": "click"})";
  for (size_t i = 0; i < kMaterialClipNames.size(); ++i)
    json += std::string(",\n\"") + fields[i] + "\": \"" + kMaterialClipNames[i] + "\"";
  // Closes the component, the components array and the root object, in that order.
  json += "}]}";
  return json;
}

class AudioControllerTest : public ::testing::Test {
 protected:
  // The order counts: the component type must be registered before JSON names it, and the mixer
  // groups and clips are in place before the controller that refers to them is built.
  void SetUp() override {
    engine::ComponentTypes::Register<AudioController>();
    std::string error;
    engine::AudioDeviceOptions options;
    options.backend = engine::AudioBackendKind::Loopback;
    options.sampleRate = kRate;
    // Well above the seven voices that the voice-counting tests reach at most, so a missing voice
    // there means a refused sound and not a full device.
    options.voices = 64;
    auto device = engine::AudioDevice::Open(options, error);
    ASSERT_NE(device, nullptr) << error;
    ASSERT_TRUE(engine::LoadMixerFile(std::string(BRAKKON_SOURCE_ASSETS) + "/Audio/mixer.json",
                                      device->Mixer(), error))
        << error;
    // Ownership of the device moves into the system here and the local pointer is empty
    // afterwards, which is why later code reaches it through Device().
    system = world->AddSystem(std::make_unique<engine::AudioSystem>(std::move(device)));
    // Half a second of 440 Hz. The click and the material clips share these samples and differ
    // only in name, so tests tell them apart by name and not by sound.
    tone = engine::test::SineClip(440, 0.5f);
    system->Sounds().Add(std::make_shared<engine::AudioClip>("click", tone->Samples(), kRate));
    for (const std::string& name : kMaterialClipNames)
      system->Sounds().Add(std::make_shared<engine::AudioClip>(name, tone->Samples(), kRate));
    controller = Spawn();
    ASSERT_NE(controller, nullptr);
    world.Step();  // a fresh frame: the allowance starts at 0
  }

  // Builds one more controller from the same JSON on each call. It uses EXPECT and a null return
  // because ASSERT macros only work in functions returning void; SetUp turns the null into a fatal
  // failure.
  AudioController* Spawn() {
    auto loaded = engine::LoadTemplateFromText(world.GetEngine(), nullptr, ControllerJson(),
                                               "Audio.json", "Audio");
    EXPECT_TRUE(loaded.Ok()) << loaded.error;
    if (!loaded.Ok()) return nullptr;
    SceneObject* live = world->Instantiate(*loaded.value);
    return live->GetComponent<AudioController>();
  }

  engine::AudioDevice& Device() { return system->Device(); }
  /// Renders `seconds` of the mix into `mix` (appending).
  void Render(float seconds, std::vector<float>& mix) {
    // Time is cut down to whole blocks: 0.3 s gives 30 blocks, or 13230 frames.
    const int blocks = static_cast<int>(seconds * kRate / kBlock);
    for (int b = 0; b < blocks; ++b) {
      const size_t at = mix.size();
      // Two channels per frame, so a block takes 882 floats. The write position is kept as an
      // index and not as a pointer, because resize may move the buffer.
      mix.resize(at + 2 * kBlock);
      ASSERT_TRUE(Device().Render(mix.data() + at, kBlock));
      // Moves the device's own time on by the same 10 ms that was just rendered.
      Device().Update(static_cast<float>(kBlock) / kRate);
    }
  }
  // Measuring uses up sound: a second call hears what follows the first, not the same stretch
  // again. Rms counts in frames, hence half the number of floats.
  float RenderedRms(float seconds) {
    std::vector<float> mix;
    Render(seconds, mix);
    return engine::test::Rms(mix, 0, mix.size() / 2);
  }

  // The world owns the system and the controller; the two raw pointers below only borrow them and
  // must not be used once their objects are destroyed.
  TestWorld world;
  engine::AudioSystem* system = nullptr;
  AudioClipHandle tone;
  AudioController* controller = nullptr;
};

TEST_F(AudioControllerTest, CreationMakesTheInstanceAndItsSourcesFromContent) {
  EXPECT_EQ(AudioController::Controller.Get(), controller);
  ASSERT_EQ(controller->SourceCount(), 3);
  EXPECT_EQ(controller->Source(1)->Group(), Device().Mixer().FindGroup("Impacts"));
  EXPECT_EQ(controller->Source(2)->Group(), Device().Mixer().FindGroup("Weapons"));
  ASSERT_NE(controller->ButtonSource(), nullptr);
  EXPECT_EQ(controller->ButtonSource()->Group(), Device().Mixer().FindGroup("UI"));

  // The last one created wins; a destroyed controller is no longer handed out.
  AudioController* second = Spawn();
  EXPECT_EQ(AudioController::Controller.Get(), second);
  world->Destroy(second->GetSceneObject());
  world.Step();
  // Null although the first controller is still alive: the instance does not fall back to an
  // earlier one.
  EXPECT_EQ(AudioController::Controller.Get(), nullptr);
}

// The allowance covers priorities 0 and 1 together, while priority 2 gets through even when it is
// used up. The sounds are requested without a step between them, so they fall into one frame.
TEST_F(AudioControllerTest, FiveLowPrioritySoundsPerFrameWhileWeaponSoundsAlwaysPlay) {
  for (int i = 0; i < 5; ++i)
    controller->PlaySound(tone, 1, 1.0f, false);
  EXPECT_EQ(AudioController::SoundsForFrame(), 5);
  EXPECT_EQ(Device().ActiveVoiceCount(), 5);

  controller->PlaySound(tone, 1, 1.0f, false);  // the sixth low-priority sound
  EXPECT_EQ(AudioController::SoundsForFrame(), 5) << "a dropped sound does not count";
  EXPECT_EQ(Device().ActiveVoiceCount(), 5);
  controller->PlaySound(tone, 0, 1.0f, false);  // priority 0 is capped as well
  EXPECT_EQ(Device().ActiveVoiceCount(), 5);

  controller->PlaySound(tone, 2, 1.0f, false);
  // A weapon sound passes the limit but is still counted, which takes the count from 5 to 6.
  EXPECT_EQ(AudioController::SoundsForFrame(), 6);
  EXPECT_EQ(Device().ActiveVoiceCount(), 6);
  EXPECT_TRUE(controller->Source(2)->IsPlaying());

  world.Step();  // the late step gives the allowance back
  EXPECT_EQ(AudioController::SoundsForFrame(), 0);
  controller->PlaySound(tone, 1, 1.0f, false);
  // The six earlier voices plus the new one: a step renews the allowance without cutting off
  // sounds that are still playing.
  EXPECT_EQ(Device().ActiveVoiceCount(), 7);
  EXPECT_GT(RenderedRms(0.1f), 0.1f);
}

// One counter serves all priorities. Six weapon sounds, not five, put it beyond the limit, so a
// check that only looked for a count of exactly five would let the impact sound through and fail
// here.
TEST_F(AudioControllerTest, WeaponSoundsUseUpTheAllowanceOfLowPriorityOnes) {
  for (int i = 0; i < 6; ++i)
    controller->PlaySound(tone, 2, 1.0f, false);
  EXPECT_EQ(Device().ActiveVoiceCount(), 6);
  controller->PlaySound(tone, 1, 1.0f, false);
  EXPECT_EQ(Device().ActiveVoiceCount(), 6);
  EXPECT_FALSE(controller->Source(1)->IsPlaying());
}

TEST_F(AudioControllerTest, DroppedAndPlayedSoundsAreLogged) {
  engine::testing::EventLogCapture events;
  for (int i = 0; i < 6; ++i)
    controller->PlaySound(tone, 1, 1.0f, false);
  // One line per request, whether played or not. The fifth request (index 4) is the last to fit
  // the allowance and the sixth (index 5) the first to be refused.
  const std::vector<std::string> lines = events.Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find(R"("event":"sound")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("clip":"sine")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("priority":1)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[4].find(R"("result":"played")"), std::string::npos) << lines[4];
  EXPECT_NE(lines[5].find(R"("result":"dropped")"), std::string::npos) << lines[5];
}

// Loudness is measured relative to volume 1, so the expected values do not depend on the mixer's
// gains: 3.5 must sound like 1, -1 like silence, and 0.5 half as loud.
TEST_F(AudioControllerTest, VolumeIsClampedToFullAndSilence) {
  struct Case {
    float volume;
    float expectedRatio;  // of the loudness at volume 1
  };
  // The last argument keeps the pitch at the time scale without random spread, so the renders
  // differ in volume alone. The 0.3 s measured lie inside the 0.5 s tone, so no silent tail lowers
  // the result.
  controller->PlaySound(tone, 2, 1.0f, true);
  const float full = RenderedRms(0.3f);
  // Also keeps the divisions below away from a zero reference.
  ASSERT_GT(full, 0.1f);
  for (const Case c : {Case{3.5f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.5f, 0.5f}}) {
    // Without this the previous case's tone would still be sounding and add to the next
    // measurement.
    controller->StopSounds();
    world.Step();
    controller->PlaySound(tone, 2, c.volume, true);
    EXPECT_NEAR(RenderedRms(0.3f) / full, c.expectedRatio, 0.02f) << "volume " << c.volume;
  }
}

TEST_F(AudioControllerTest, PitchFollowsTheTimeScale) {
  world->GetClock().SetTimeScale(0.2f);
  controller->PlaySound(tone, 2, 1.0f, true);
  EXPECT_FLOAT_EQ(controller->Source(2)->Pitch(), 0.2f);

  // Both start outside the possible range, so the first pitch drawn replaces them.
  float low = 1, high = 0;
  for (int i = 0; i < 200; ++i) {
    controller->PlaySound(tone, 2, 1.0f, false);
    const float pitch = controller->Source(2)->Pitch();
    low = std::min(low, pitch);
    high = std::max(high, pitch);
  }
  // The spread is 0.03 either way around the time scale of 0.2, with a little room for float
  // rounding. If the draws are spread evenly, the chance that none of 200 lands in the lowest or
  // highest hundredth is negligible.
  EXPECT_GE(low, 0.17f - 1e-5f);
  EXPECT_LE(high, 0.23f + 1e-5f);
  EXPECT_LT(low, 0.18f) << "the spread reaches near the low end";
  EXPECT_GT(high, 0.22f) << "the spread reaches near the high end";
}

TEST_F(AudioControllerTest, SlowMotionSoundsReallyPlaySlower) {
  // A 0.1 s clip at pitch 0.2 lasts 0.5 s; at pitch 1 it is over after 0.1 s.
  const AudioClipHandle blip = engine::test::SineClip(440, 0.1f);
  controller->PlaySound(blip, 2, 1.0f, true);
  std::vector<float> normal;
  Render(0.4f, normal);
  // The measured window runs from frame 8820 to 17640, that is 0.2 s to 0.4 s: after the normal
  // clip has ended and before the slowed one does.
  EXPECT_LT(engine::test::Rms(normal, static_cast<size_t>(0.2f * kRate), normal.size() / 2), 0.01f);

  world->GetClock().SetTimeScale(0.2f);
  controller->PlaySound(blip, 2, 1.0f, true);
  std::vector<float> slow;
  Render(0.4f, slow);
  EXPECT_GT(engine::test::Rms(slow, static_cast<size_t>(0.2f * kRate), slow.size() / 2), 0.1f);
}

// Nothing has been played here, so the pitch must reach idle sources too.
TEST_F(AudioControllerTest, ChangePitchSlowmoSetsEverySourceToTheTimeScale) {
  world->GetClock().SetTimeScale(0.5f);
  controller->ChangePitchSlowmo(false);
  for (int i = 0; i < controller->SourceCount(); ++i)
    EXPECT_FLOAT_EQ(controller->Source(i)->Pitch(), 0.5f) << "source " << i;
}

// Only full volume is muted. From 0.5 the toggle goes up to 1, not down to 0, and from 0 it
// returns to 1, so an earlier partial volume is not brought back.
TEST_F(AudioControllerTest, ToggleMuteFlipsTheMasterVolume) {
  struct Case {
    float before, after;
  };
  for (const Case c : {Case{0.5f, 1.0f}, Case{1.0f, 0.0f}, Case{0.0f, 1.0f}}) {
    Device().SetMasterVolume(c.before);
    controller->ToggleMute();
    EXPECT_EQ(Device().MasterVolume(), c.after) << "from " << c.before;
  }
}

// The button source is separate from the numbered sources, so stopping those leaves a click
// running, and playing it uses none of the frame's allowance.
TEST_F(AudioControllerTest, StopSoundsSilencesTheSourcesButNotAButtonClick) {
  controller->PlayButtonSound();
  controller->PlaySound(tone, 1, 1.0f, false);
  controller->PlaySound(tone, 2, 1.0f, false);
  EXPECT_EQ(AudioController::SoundsForFrame(), 2) << "the click does not count";
  controller->StopSounds();
  EXPECT_FALSE(controller->Source(1)->IsPlaying());
  EXPECT_FALSE(controller->Source(2)->IsPlaying());
  EXPECT_TRUE(controller->ButtonSource()->IsPlaying());
  EXPECT_GT(RenderedRms(0.1f), 0.1f) << "the click is still heard";
}

// Two PlaySound calls on one source would give two voices; the button source starts its single
// voice again.
TEST_F(AudioControllerTest, ButtonSoundRestartsRatherThanLayering) {
  controller->PlayButtonSound();
  controller->PlayButtonSound();
  EXPECT_EQ(Device().ActiveVoiceCount(), 1);
}

TEST_F(AudioControllerTest, EveryMaterialHasItsOwnClip) {
  for (int m = 0; m < 18; ++m) {
    const AudioClipHandle* clip = controller->MaterialClip(static_cast<Material>(m));
    // The first check is for the table entry, the second for the clip handle stored in it. Both
    // must hold before the name is read.
    ASSERT_NE(clip, nullptr) << "material " << m;
    ASSERT_NE(*clip, nullptr) << "material " << m;
    EXPECT_EQ((*clip)->Name(), kMaterialClipNames[static_cast<size_t>(m)]) << "material " << m;
  }
}

TEST_F(AudioControllerTest, MaterialSoundsPlayAtPriorityOneAndOutsideTheTableNothing) {
  controller->PlayMaterialSound(Material::GLASS, 0.7f, Vec3{1, 2, 3});
  EXPECT_EQ(AudioController::SoundsForFrame(), 1);
  EXPECT_TRUE(controller->Source(1)->IsPlaying());

  // Valid materials are 0 to 17, so 18 and -1 are the nearest values outside. The count stays at 1
  // because such a call ends before it takes any allowance.
  for (const int outside : {18, -1, 1000}) {
    controller->PlayMaterialSound(static_cast<Material>(outside), 1.0f, Vec3{});
    EXPECT_EQ(AudioController::SoundsForFrame(), 1) << "material " << outside;
  }
  EXPECT_EQ(Device().ActiveVoiceCount(), 1);
}

// The event is static, so raising it needs no colliding object. No step comes between the two
// raises: the count of 1 at the end is still the first one's.
TEST_F(AudioControllerTest, MaterialCollisionsAreHeardWhileEnabled) {
  ObjectProperties::onMaterialCollisionE.Raise(Material::WOOD, 1.0f, Vec3{});
  EXPECT_EQ(AudioController::SoundsForFrame(), 1);
  controller->SetEnabled(false);
  ObjectProperties::onMaterialCollisionE.Raise(Material::WOOD, 1.0f, Vec3{});
  EXPECT_EQ(AudioController::SoundsForFrame(), 1);
}

TEST_F(AudioControllerTest, OpenSpaceTakesTwoSecondsAndTheStandardMixReturnsAtOnce) {
  engine::AudioMixer& mixer = Device().Mixer();
  const int sfx = mixer.FindGroup("SFX");
  const engine::MixerSnapshot* open = mixer.FindSnapshot("openSpace");
  ASSERT_NE(open, nullptr) << "assets/Audio/mixer.json names the open-space mix";
  ASSERT_NE(mixer.FindSnapshot("standard"), nullptr);
  // The target is read from the mixer file, so retuning the mix does not break the test. It starts
  // at 1, so a snapshot without an SFX entry fails the assertion below.
  float openVolume = 1;
  for (const auto& entry : open->groups)
    if (entry.group == "SFX") openVolume = entry.settings.volume;
  ASSERT_LT(openVolume, 1.0f);

  controller->OpenSpaceSound();
  EXPECT_EQ(mixer.CurrentSnapshot(), "openSpace");
  // Halfway through the two seconds the volume must still be on its way down; the next 1.1 s bring
  // the total to 2.1 s, just past the end.
  world.Simulate(1.0);
  EXPECT_TRUE(mixer.InTransition());
  EXPECT_GT(mixer.Group(sfx).volume, openVolume);
  world.Simulate(1.1);
  EXPECT_FALSE(mixer.InTransition());
  EXPECT_FLOAT_EQ(mixer.Group(sfx).volume, openVolume);

  // No time passes before the checks, so the standard mix has to be in force when the call
  // returns.
  controller->SetDefaultSound();
  EXPECT_EQ(mixer.CurrentSnapshot(), "standard");
  EXPECT_FALSE(mixer.InTransition());
  EXPECT_FLOAT_EQ(mixer.Group(sfx).volume, 1.0f);
}

// Priority 7 has no source among the three, and the second call has no clip. Both use up
// allowance, unlike a sound refused by the limit or a material outside the table.
TEST_F(AudioControllerTest, APriorityWithoutASourceCountsAndPlaysNothing) {
  controller->PlaySound(tone, 7, 1.0f, false);
  controller->PlaySound(nullptr, 2, 1.0f, false);
  EXPECT_EQ(AudioController::SoundsForFrame(), 2);
  EXPECT_EQ(Device().ActiveVoiceCount(), 0);
}

// With no audio system in the world the controller has no sources to hand out, yet counting and
// the reset in the step still work. Only the PlaySound call is counted.
TEST(AudioControllerWithoutSound, CountsAndStaysQuiet) {
  engine::ComponentTypes::Register<AudioController>();
  TestWorld world;
  auto* controller = world.Spawn("Audio")->AddComponent<AudioController>();
  world.Step();
  controller->PlaySound(nullptr, 2, 1.0f, false);
  controller->ToggleMute();
  controller->OpenSpaceSound();
  controller->StopSounds();
  EXPECT_EQ(AudioController::SoundsForFrame(), 1);
  EXPECT_EQ(controller->Source(2), nullptr);
  world.Step();
  EXPECT_EQ(AudioController::SoundsForFrame(), 0);
}

}  // namespace
}  // namespace Brakkon::test

namespace Brakkon::test {
namespace {

// The sound service as the room scene sets it up, on the game's own sound recipes.
constexpr const char* kRoomAudioJson = R"({"name": "AudioController", "components": [{
  "type": "AudioController",
  "_audioSources": [{"group": "SFX"}, {"group": "Impacts"}, {"group": "Weapons"}],
  "_buttonSource": {"group": "UI", "clip": "button_click"},
  "_rockSound": "rock", "_woodSound": "wood", "_woodFloorSound": "wood_floor",
  "_glassSound": "glass", "_lightMetalSound": "light_metal", "_dummySound": "dummy",
  "_metalSound": "metal", "_barrelSound": "barrel", "_plasticSound": "plastic",
  "_wallSound": "wall", "_cereal": "cereal", "_trolley": "trolley", "_melon": "melon",
  "_card": "card", "_can": "can", "_juice": "juice", "_pipe": "pipe", "_window": "window"}]})";

TEST(AudioControllerWithGameSounds, EveryMaterialIsHeard) {
  engine::ComponentTypes::Register<AudioController>();
  TestWorld world;
  engine::AudioDeviceOptions options;
  options.backend = engine::AudioBackendKind::Loopback;
  std::string error;
  std::vector<std::string> warnings;
  auto system = engine::AudioSystem::Create(options, std::string(BRAKKON_SOURCE_ASSETS) + "/Audio",
                                            error, &warnings);
  ASSERT_NE(system, nullptr) << error;
  // The streamed warning is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  // The world takes ownership; the returned pointer is kept for reaching the device.
  auto* sound = world->AddSystem(std::move(system));

  auto loaded = engine::LoadTemplateFromText(world.GetEngine(), nullptr, kRoomAudioJson,
                                             "AudioController.json", "AudioController");
  ASSERT_TRUE(loaded.Ok()) << loaded.error;
  auto* controller = world->Instantiate(*loaded.value)->GetComponent<AudioController>();
  world.Step();

  for (int m = 0; m < 18; ++m) {
    controller->PlayMaterialSound(static_cast<Material>(m), 1.0f, Vec3{});
    std::vector<float> mix(2 * 4410);
    ASSERT_TRUE(sound->Device().Render(mix.data(), 4410));
    // A low threshold, as this asks only whether the clip can be heard, not how loud it is.
    EXPECT_GT(engine::test::Rms(mix, 0, 4410), 0.001f) << "material " << m;
    // Stopping keeps one material's tail from hiding a silent successor. The step renews the
    // allowance; without it the sixth material would be dropped.
    controller->StopSounds();
    world.Step();
  }
  // The last material was stopped just before, so whatever is heard now is the click.
  controller->PlayButtonSound();
  std::vector<float> click(2 * 4410);
  ASSERT_TRUE(sound->Device().Render(click.data(), 4410));
  EXPECT_GT(engine::test::Rms(click, 0, 4410), 0.001f);
}

}  // namespace
}  // namespace Brakkon::test
