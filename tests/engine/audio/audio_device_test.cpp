/*
 * Plays generated clips through AudioSource objects bound to an AudioDevice and checks the result
 * as rendered samples, as playing state or as a count of busy voices. The loopback tests append
 * every block to the fixture's mix, so a test notes Frames() before an action and measures Rms
 * only from that index on. The fixture updates the device after each block, which is how elapsed
 * time reaches the sources. The Null backend gives no samples, so its tests move time by passing
 * seconds to Update.
 */
#include "engine/audio/audio_device.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "tests/engine/audio/audio_test_helpers.h"

namespace engine {
namespace {

using test::LoopbackTest;
using test::Rms;

TEST_F(LoopbackTest, OneShotReallyPlaysAndEnds) {
  AudioSource source(*device);
  Render(0.05f);
  EXPECT_LT(Rms(mix, 0, Frames()), 1e-6f);  // silence before
  source.PlayOneShot(test::SineClip(440, 0.25f), 1.0f);
  // Playing is reported at once, before a block has been rendered.
  EXPECT_TRUE(source.IsPlaying());
  const size_t start = Frames();
  Render(0.2f);
  EXPECT_GT(Rms(mix, start, Frames()), 0.1f);
  // The clip lasts 0.25 s, so it is still sounding 0.2 s after its start and has ended by 0.4 s.
  // The silence rendered beforehand does not count.
  EXPECT_TRUE(source.IsPlaying());
  Render(0.2f);
  EXPECT_FALSE(source.IsPlaying());
  const size_t after = Frames();
  Render(0.1f);
  EXPECT_LT(Rms(mix, after, Frames()), 1e-6f);
  // A finished one-shot gives its voice back without a call to Stop.
  EXPECT_EQ(device->ActiveVoiceCount(), 0);
}

TEST_F(LoopbackTest, StopSilencesEverythingOnTheSource) {
  AudioSource source(*device);
  source.SetClip(test::SineClip(300, 2.0f));
  source.Play();
  source.PlayOneShot(test::SineClip(500, 2.0f));
  Render(0.1f);
  EXPECT_GT(Rms(mix, 0, Frames()), 0.1f);
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  const size_t stopped = Frames();
  Render(0.1f);
  // The first 64 frames, about 1.5 ms, are left out so that a short fade at the stop does not
  // count as sound.
  EXPECT_LT(Rms(mix, stopped + 64, Frames()), 1e-5f);
}

TEST_F(LoopbackTest, OneShotsOverlapInsteadOfCuttingEachOtherOff) {
  AudioSource source(*device);
  source.PlayOneShot(test::SineClip(440, 0.5f));
  Render(0.1f);
  const float one = Rms(mix, 0, Frames());
  source.PlayOneShot(test::SineClip(660, 0.15f));
  const size_t both = Frames();
  Render(0.1f);
  const float two = Rms(mix, both, Frames());
  // Two sines of equal strength and different pitch add up to about 1.41 times the RMS of one, so
  // 1.2 leaves a margin but still fails if one replaced the other.
  EXPECT_GT(two, one * 1.2f);  // both sound at once
  Render(0.2f);
  // 0.4 s have passed: the second clip ran from 0.1 s to 0.25 s, and the first runs until 0.5 s.
  EXPECT_TRUE(source.IsPlaying());  // the first still plays after the second ended
}

struct PitchCase {
  const char* label;
  float pitch;
};

class PitchLength : public LoopbackTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchLength, PitchScalesHowLongAClipSounds) {
  AudioSource source(*device);
  source.SetPitch(GetParam().pitch);
  source.PlayOneShot(test::SineClip(220, 0.4f));
  int blocks = 0;
  // Rendering one block at a time finds the end to within 10 ms. The cap of 500 blocks is 5 s,
  // well above the slowest case (0.4 / 0.2 = 2 s), so a sound that never ends fails the test
  // instead of hanging it.
  while (source.IsPlaying() && blocks < 500) {
    Render(static_cast<float>(kBlock) / kRate);
    ++blocks;
  }
  const float seconds = static_cast<float>(blocks * kBlock) / kRate;
  EXPECT_NEAR(seconds, 0.4f / GetParam().pitch, 0.015f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitchLength,
                         ::testing::Values(PitchCase{"Half", 0.5f}, PitchCase{"Normal", 1.0f},
                                           PitchCase{"Double", 2.0f},
                                           PitchCase{"SlowMotion", 0.2f}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(LoopbackTest, PitchChangeReachesSoundsAlreadyPlaying) {
  AudioSource source(*device);
  source.PlayOneShot(test::SineClip(220, 0.6f));
  Render(0.1f);  // 0.1 s of the clip used
  source.SetPitch(2.0f);
  int blocks = 0;
  while (source.IsPlaying() && blocks < 500) {
    Render(static_cast<float>(kBlock) / kRate);
    ++blocks;
  }
  // After 0.1 s at normal pitch 0.5 s of the clip remain, and at double pitch they take 0.25 s. If
  // the new pitch reached only later sounds, this would measure 0.5 s.
  EXPECT_NEAR(static_cast<float>(blocks * kBlock) / kRate, 0.25f, 0.015f);
}

struct VolumeCase {
  const char* label;
  float master, source, oneShot;
  float expectedGain;
};

// Each case compares a scaled sound with the same sound at full volume, so the expected value is a
// ratio and does not depend on the device's absolute level.
class VolumeScaling : public LoopbackTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeScaling, OutputScalesWithEveryVolume) {
  const VolumeCase& c = GetParam();
  AudioSource reference(*device);
  reference.PlayOneShot(test::SineClip(440, 0.3f));
  Render(0.2f);
  // The first 20 ms are skipped in both measurements, to keep the onset of the sound out of the
  // ratio.
  const float full = Rms(mix, FramesOf(0.02f), Frames());
  // The 0.3 s reference must be over after these 0.4 s, or it would be mixed into the scaled
  // measurement.
  Render(0.2f);  // let it end
  device->SetMasterVolume(c.master);
  AudioSource source(*device);
  source.SetVolume(c.source);
  const size_t start = Frames();
  source.PlayOneShot(test::SineClip(440, 0.3f), c.oneShot);
  Render(0.2f);
  const float scaled = Rms(mix, start + FramesOf(0.02f), Frames());
  EXPECT_NEAR(scaled / full, c.expectedGain, 0.02f);
}

// The volumes multiply, so Combined expects 0.5 * 0.5 * 0.5 = 0.125. One-shot volumes are limited
// to 0..1: 3.5 plays like 1, and -1 is silent rather than inverted.
INSTANTIATE_TEST_SUITE_P(Cases, VolumeScaling,
                         ::testing::Values(VolumeCase{"MasterHalf", 0.5f, 1, 1, 0.5f},
                                           VolumeCase{"MasterMuted", 0.0f, 1, 1, 0.0f},
                                           VolumeCase{"SourceQuarter", 1, 0.25f, 1, 0.25f},
                                           VolumeCase{"OneShotHalf", 1, 1, 0.5f, 0.5f},
                                           VolumeCase{"Combined", 0.5f, 0.5f, 0.5f, 0.125f},
                                           VolumeCase{"OneShotAboveOneIsFull", 1, 1, 3.5f, 1.0f},
                                           VolumeCase{"NegativeOneShotIsSilent", 1, 1, -1.0f,
                                                      0.0f}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(LoopbackTest, PlayRestartsTheSourcesOwnClipAndLoops) {
  AudioSource source(*device);
  source.SetClip(test::SineClip(330, 0.2f));
  source.SetLoop(true);
  source.Play();
  Render(0.5f);  // well past the clip's length
  EXPECT_TRUE(source.IsPlaying());
  // The window opens at 0.3 s, after one pass of the 0.2 s clip, so sound here can only come from
  // looping.
  EXPECT_GT(Rms(mix, FramesOf(0.3f), Frames()), 0.1f);
  source.Play();  // a restart, not a second copy
  EXPECT_EQ(device->ActiveVoiceCount(), 1);
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(LoopbackTest, DestroyingASourceSilencesIt) {
  {
    AudioSource source(*device);
    source.PlayOneShot(test::SineClip(440, 1.0f));
    Render(0.05f);
  }
  // The source was destroyed with most of its 1 s clip unplayed, so the silence and the freed
  // voice come from the destructor.
  const size_t after = Frames();
  Render(0.05f);
  EXPECT_LT(Rms(mix, after + 64, Frames()), 1e-5f);
  EXPECT_EQ(device->ActiveVoiceCount(), 0);
}

TEST_F(LoopbackTest, EmptyOrMissingClipsPlayNothing) {
  AudioSource source(*device);
  source.PlayOneShot(nullptr);
  // Here the handle is valid but the clip has no samples. It must not take a voice either.
  source.PlayOneShot(std::make_shared<AudioClip>("empty", std::vector<float>{}, 44100));
  source.Play();  // no clip set
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(device->ActiveVoiceCount(), 0);
}

class FewVoices : public LoopbackTest {
 protected:
  // The count is set in the constructor because gtest builds the fixture before it calls SetUp,
  // which copies voices into the device options.
  FewVoices() { voices = 4; }
};

TEST_F(FewVoices, ANewOneShotTakesTheOldestVoiceWhenAllAreBusy) {
  ASSERT_EQ(device->VoiceCount(), 4);
  AudioSource first(*device), others(*device);
  first.PlayOneShot(test::SineClip(200, 1.0f));
  // With the first sound this makes five one-shots for four voices. Three of these fill the free
  // voices and the fourth takes the oldest, which belongs to the first source.
  for (int i = 0; i < 4; ++i)
    others.PlayOneShot(test::SineClip(300 + 50.0f * i, 1.0f));
  EXPECT_FALSE(first.IsPlaying());
  EXPECT_TRUE(others.IsPlaying());
  EXPECT_EQ(device->ActiveVoiceCount(), 4);
}

TEST_F(FewVoices, OneShotsAreTakenBeforeASourcesOwnClip) {
  AudioSource music(*device, "Music"), sfx(*device);
  music.SetClip(test::SineClip(110, 2.0f));
  music.SetLoop(true);
  music.Play();
  // Three voices are free beside the music, so five of these eight shots must take a busy one. The
  // music has the oldest voice, yet the shots replace each other because it was started with Play.
  for (int i = 0; i < 8; ++i)
    sfx.PlayOneShot(test::SineClip(500, 1.0f));
  EXPECT_TRUE(music.IsPlaying());
}

TEST(AudioDevice, NullBackendKeepsTimeWithoutSound) {
  std::string error;
  AudioDeviceOptions options;
  options.backend = AudioBackendKind::Null;
  auto device = AudioDevice::Open(options, error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_EQ(device->Backend(), AudioBackendKind::Null);
  AudioSource source(*device);
  source.SetPitch(0.5f);
  source.PlayOneShot(test::SineClip(440, 0.5f));
  // At half pitch the 0.5 s clip lasts 1 s, so it is still playing at 0.99 s and over at 1.01 s.
  for (int frame = 0; frame < 99; ++frame)
    device->Update(0.01f);  // 0.99 s at pitch 0.5
  EXPECT_TRUE(source.IsPlaying());
  device->Update(0.02f);
  EXPECT_FALSE(source.IsPlaying());
  float buffer[8];
  // The Null backend has no mix to hand out, so Render reports failure. The buffer would hold four
  // stereo frames.
  EXPECT_FALSE(device->Render(buffer, 4));
}

TEST(AudioDevice, AutoAlwaysGivesADevice) {
  // With no sound card (or ALSOFT_DRIVERS=null, as in the test environment) Auto still opens.
  std::string error;
  auto device = AudioDevice::Open({}, error);
  ASSERT_NE(device, nullptr) << error;
  // Backend() tells which backend was chosen, not the Auto that was asked for.
  EXPECT_NE(device->Backend(), AudioBackendKind::Auto);
  AudioSource source(*device);
  source.PlayOneShot(test::SineClip(440, 0.1f));
  device->Update(0.016f);
}

TEST(AudioDevice, SourcesOutlivingTheirDeviceGoQuiet) {
  std::string error;
  AudioDeviceOptions options;
  options.backend = AudioBackendKind::Loopback;
  auto device = AudioDevice::Open(options, error);
  ASSERT_NE(device, nullptr) << error;
  AudioSource source(*device);
  source.PlayOneShot(test::SineClip(440, 1.0f));
  // The device goes first while the source is still alive. The source then reports no device, and
  // the later calls on it must do nothing rather than reach the destroyed device.
  device.reset();
  EXPECT_EQ(source.Device(), nullptr);
  EXPECT_FALSE(source.IsPlaying());
  source.PlayOneShot(test::SineClip(440, 1.0f));
  source.SetPitch(2);
  source.Stop();
}

TEST(AudioDevice, TwoLoopbackDevicesMixIndependently) {
  std::string error;
  AudioDeviceOptions options;
  options.backend = AudioBackendKind::Loopback;
  auto loud = AudioDevice::Open(options, error);
  auto quiet = AudioDevice::Open(options, error);
  ASSERT_NE(loud, nullptr) << error;
  ASSERT_NE(quiet, nullptr) << error;
  AudioSource a(*loud), b(*quiet);
  a.PlayOneShot(test::SineClip(440, 0.5f), 1.0f);
  b.PlayOneShot(test::SineClip(440, 0.5f), 0.25f);
  std::vector<float> mixA(2 * 4410), mixB(2 * 4410);
  ASSERT_TRUE(loud->Render(mixA.data(), 4410));
  ASSERT_TRUE(quiet->Render(mixB.data(), 4410));
  // Both clips are identical, so the ratio of the two mixes is the one-shot volume, 0.25. Either
  // sound leaking into the other device would shift it. The first 441 frames are skipped to leave
  // out the onset.
  EXPECT_NEAR(Rms(mixB, 441, 4410) / Rms(mixA, 441, 4410), 0.25f, 0.01f);
}

TEST(AudioDevice, MasterVolumeIsClampedAndIgnoresNonsense) {
  std::string error;
  AudioDeviceOptions options;
  options.backend = AudioBackendKind::Null;
  auto device = AudioDevice::Open(options, error);
  ASSERT_NE(device, nullptr);
  device->SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(device->MasterVolume(), 0.5f);
  device->SetMasterVolume(7);
  EXPECT_FLOAT_EQ(device->MasterVolume(), 1.0f);
  device->SetMasterVolume(-2);
  EXPECT_FLOAT_EQ(device->MasterVolume(), 0.0f);
  // NaN fails every ordered comparison and could slip through a plain clamp, so it is tested
  // separately. The volume stays at the 0 reached just before.
  device->SetMasterVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(device->MasterVolume(), 0.0f);
}

}  // namespace
}  // namespace engine
