/*
 * Tests the mixer first on its own, by reading group values, and then through a loopback device,
 * by measuring the output. A snapshot holds target settings for named groups; TransitionTo starts
 * the move towards them and Update advances it by the seconds given. In the device tests the mixer
 * belongs to the device, whose Update both advances transitions and passes group settings on to
 * playing sources. A change therefore needs a device Update before it can be heard.
 */
#include "engine/audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_source.h"
#include "tests/engine/audio/audio_test_helpers.h"

namespace engine {
namespace {

// Builds a snapshot that sets a single group, which is all these tests need.
MixerSnapshot Snapshot(std::string name, std::string group, float volume, float lowPass) {
  return {std::move(name), {{std::move(group), {volume, lowPass}}}};
}

TEST(AudioMixer, GroupsCombineUpTheTree) {
  AudioMixer mixer;
  const int sfx = mixer.AddGroup("SFX");
  const int weapons = mixer.AddGroup("Weapons", "SFX");
  EXPECT_EQ(mixer.AddGroup("Weapons", "SFX"), weapons);  // no duplicates
  // An unknown parent gives -1 instead of a group attached somewhere else.
  EXPECT_EQ(mixer.AddGroup("Orphan", "Nowhere"), -1);
  mixer.SetGroup(AudioMixer::kMaster, {0.5f, 8000});
  mixer.SetGroup(sfx, {0.5f, kNoLowPassHz});
  mixer.SetGroup(weapons, {0.8f, 2000});
  // Volumes multiply along the path to the master: 0.8 * 0.5 * 0.5 = 0.2. Cutoffs do not combine;
  // the lowest on the path wins, so Weapons keeps its own 2000 Hz while the open SFX group takes
  // 8000 Hz from the master.
  EXPECT_FLOAT_EQ(mixer.EffectiveVolume(weapons), 0.2f);
  EXPECT_FLOAT_EQ(mixer.EffectiveLowPassHz(weapons), 2000);
  EXPECT_FLOAT_EQ(mixer.EffectiveLowPassHz(sfx), 8000);
  // Volume is limited to at most 1, and the cutoff to at least 10 Hz.
  mixer.SetGroup(sfx, {3.0f, 1.0f});  // clamped
  EXPECT_FLOAT_EQ(mixer.Group(sfx).volume, 1.0f);
  EXPECT_FLOAT_EQ(mixer.Group(sfx).lowPassHz, 10.0f);
}

struct TransitionCase {
  const char* label;
  float seconds;
  float elapsed;
  float expectedVolume;
  float expectedLowPass;
};

class SnapshotTransition : public ::testing::TestWithParam<TransitionCase> {};

// From volume 1 / open to volume 0.2 / 500 Hz: volume moves linearly, the cutoff evenly in
// octaves.
TEST_P(SnapshotTransition, MovesTheGroupOverTime) {
  const TransitionCase& c = GetParam();
  AudioMixer mixer;
  const int sfx = mixer.AddGroup("SFX");
  mixer.AddSnapshot(Snapshot("muffled", "SFX", 0.2f, 500));
  ASSERT_TRUE(mixer.TransitionTo("muffled", c.seconds));
  // With an elapsed time of 0 this loop does not run, so Start and AtOnce check what TransitionTo
  // itself leaves behind.
  for (float t = 0; t < c.elapsed - 1e-6f; t += 0.01f)
    mixer.Update(0.01f);
  EXPECT_NEAR(mixer.Group(sfx).volume, c.expectedVolume, 1e-3f);
  // The cutoff tolerance is relative, one percent, because the values range from 500 Hz to the
  // open cutoff.
  EXPECT_NEAR(mixer.Group(sfx).lowPassHz, c.expectedLowPass, c.expectedLowPass * 0.01f);
  EXPECT_EQ(mixer.CurrentSnapshot(), "muffled");
}

// At the midpoint the volume is 1 - 0.8 * 0.5 = 0.6. Halfway in octaves is the geometric mean of
// the two cutoffs, hence the square root of their product. Beyond checks that the mix stays at the
// target.
INSTANTIATE_TEST_SUITE_P(Cases, SnapshotTransition,
                         ::testing::Values(TransitionCase{"Start", 2, 0, 1.0f, kNoLowPassHz},
                                           TransitionCase{"Midpoint", 2, 1, 0.6f,
                                                          std::sqrt(kNoLowPassHz * 500.0f)},
                                           TransitionCase{"End", 2, 2, 0.2f, 500},
                                           TransitionCase{"Beyond", 2, 3, 0.2f, 500},
                                           TransitionCase{"AtOnce", 0, 0, 0.2f, 500}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(AudioMixer, ANewTransitionStartsFromWhereTheMixIs) {
  AudioMixer mixer;
  const int sfx = mixer.AddGroup("SFX");
  mixer.AddSnapshot(Snapshot("quiet", "SFX", 0.0f, kNoLowPassHz));
  mixer.AddSnapshot(Snapshot("loud", "SFX", 1.0f, kNoLowPassHz));
  mixer.TransitionTo("quiet", 1);
  for (int i = 0; i < 50; ++i)
    mixer.Update(0.01f);
  EXPECT_NEAR(mixer.Group(sfx).volume, 0.5f, 1e-3f);
  // This interrupts the first transition at 0.5. Half of the new one then gives 0.5 + 0.5 * 0.5 =
  // 0.75; starting from the old target 0 would give 0.5.
  mixer.TransitionTo("loud", 1);
  for (int i = 0; i < 50; ++i)
    mixer.Update(0.01f);
  EXPECT_NEAR(mixer.Group(sfx).volume, 0.75f, 1e-3f);
  EXPECT_TRUE(mixer.InTransition());
  // 60 steps bring the total to 1.1 s, so rounding in the summed steps cannot leave the transition
  // just short of its end.
  for (int i = 0; i < 60; ++i)
    mixer.Update(0.01f);
  EXPECT_FLOAT_EQ(mixer.Group(sfx).volume, 1.0f);
  EXPECT_FALSE(mixer.InTransition());
}

TEST(AudioMixer, UnknownSnapshotsAndGroupsChangeNothing) {
  AudioMixer mixer;
  const int sfx = mixer.AddGroup("SFX");
  EXPECT_FALSE(mixer.TransitionTo("nothing", 1));
  // A snapshot can also be passed directly, without being added. Its entry for an unknown group is
  // skipped, and with zero seconds any wrong effect would show at once.
  mixer.TransitionTo(Snapshot("other", "NoSuchGroup", 0.0f, 100), 0);
  EXPECT_FLOAT_EQ(mixer.Group(sfx).volume, 1.0f);
  EXPECT_FLOAT_EQ(mixer.Group(AudioMixer::kMaster).volume, 1.0f);
  const uint32_t revision = mixer.Revision();
  mixer.Update(0.1f);  // no transition running: nothing to re-apply
  EXPECT_EQ(mixer.Revision(), revision);
}

// The same transitions heard through the loopback device. OpenAL Soft ramps a gain change
// over its next mixing chunk, so a change is measured after it has settled.
class MixerOnDevice : public test::LoopbackTest {
 protected:
  // 1024 frames are about 23 ms at 44100 Hz.
  static constexpr size_t kSettle = 1024;
};

TEST_F(MixerOnDevice, SnapshotTransitionScalesTheOutputAtMidpointAndEnd) {
  AudioMixer& mixer = device->Mixer();
  mixer.AddSnapshot(Snapshot("quiet", "SFX", 0.2f, kNoLowPassHz));
  AudioSource source(*device);
  source.SetClip(test::SineClip(440, 1.0f));
  // The 1 s clip must loop, since the test renders 1.4 s in all.
  source.SetLoop(true);
  source.Play();
  Render(0.2f);
  const float before = test::Rms(mix, FramesOf(0.05f), Frames());
  mixer.TransitionTo("quiet", 1.0f);
  const size_t start = Frames();
  Render(1.2f);
  // A 40 ms window around the middle of the transition, and one after its end.
  const float middle = test::Rms(mix, start + FramesOf(0.48f), start + FramesOf(0.52f));
  // The transition ends at 1 s, so this window starts 50 ms later, when the gain has settled at
  // 0.2.
  const float end = test::Rms(mix, start + FramesOf(1.05f), start + FramesOf(1.2f));
  EXPECT_NEAR(middle / before, 0.6f, 0.03f);
  EXPECT_NEAR(end / before, 0.2f, 0.01f);
}

TEST_F(MixerOnDevice, ZeroTimeTransitionIsImmediate) {
  AudioMixer& mixer = device->Mixer();
  mixer.AddSnapshot(Snapshot("silent", "SFX", 0.0f, kNoLowPassHz));
  AudioSource source(*device);
  source.SetClip(test::SineClip(440, 1.0f));
  source.Play();
  Render(0.1f);
  mixer.TransitionTo("silent", 0);
  // A step of zero seconds hands the new volume to the playing voice without moving time on.
  device->Update(0);
  const size_t at = Frames();
  Render(0.1f);
  EXPECT_LT(test::Rms(mix, at + kSettle, Frames()), 1e-4f);
}

TEST_F(MixerOnDevice, GroupLowPassTakesTheTopOffTheSound) {
  if (!device->HasLowPass()) GTEST_SKIP() << "no EFX on this OpenAL";
  AudioSource source(*device);
  source.SetClip(test::NoiseClip(2.0f));
  source.Play();
  Render(0.3f);
  // Noise is used because it has energy at all frequencies. This helper measures the change from
  // frame to frame, which drops much more than the overall level when the high end is removed.
  const float openHigh = test::HighFrequencyRms(mix, FramesOf(0.05f), Frames());
  const float openAll = test::Rms(mix, FramesOf(0.05f), Frames());
  device->Mixer().SetGroup(device->Mixer().FindGroup("SFX"), {1.0f, 500.0f});
  device->Update(0);
  const size_t at = Frames();
  Render(0.3f);
  const float muffledHigh = test::HighFrequencyRms(mix, at + FramesOf(0.05f), Frames());
  const float muffledAll = test::Rms(mix, at + FramesOf(0.05f), Frames());
  EXPECT_LT(muffledHigh, openHigh * 0.25f);
  EXPECT_LT(muffledAll, openAll);
  EXPECT_GT(muffledAll, openAll * 0.05f);  // quieter and duller, not gone
}

TEST_F(MixerOnDevice, SourcesInOtherGroupsAreNotTouched) {
  AudioMixer& mixer = device->Mixer();
  mixer.AddSnapshot(Snapshot("noSfx", "SFX", 0.0f, kNoLowPassHz));
  AudioSource ui(*device, "UI");
  ui.SetClip(test::SineClip(440, 1.0f));
  ui.Play();
  Render(0.1f);
  const float before = test::Rms(mix, FramesOf(0.02f), Frames());
  mixer.TransitionTo("noSfx", 0);
  device->Update(0);
  const size_t at = Frames();
  Render(0.1f);
  EXPECT_NEAR(test::Rms(mix, at + kSettle, Frames()) / before, 1.0f, 0.02f);
  EXPECT_FALSE(ui.SetGroup("NoSuchGroup"));
  // The zero-time transition has already set SFX to 0, so moving the playing source into that
  // group silences it at the next Update. The failed move before it leaves the source where it
  // was.
  EXPECT_TRUE(ui.SetGroup("SFX"));
  device->Update(0);
  const size_t moved = Frames();
  Render(0.1f);
  EXPECT_LT(test::Rms(mix, moved + kSettle, Frames()), 1e-4f);
}

}  // namespace
}  // namespace engine
