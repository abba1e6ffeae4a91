// Plays game sounds through the loopback device, captures the mix and writes it to WAV files
// in the test's output folder, so the result can be checked (and listened to) outside.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_source.h"
#include "engine/audio/sound_library.h"
#include "engine/audio/wav_file.h"
#include "tests/engine/audio/audio_test_helpers.h"

namespace engine {
namespace {

// Renders sounds to memory or takes them from the library, writes them as WAV files and checks the
// outcome. The capture test mixes two sources, measures loudness, then reads its file back and
// decodes header fields with Read32. The export test writes out each sound in the asset folder,
// and the last test covers refused input. OutputDir picks the target: the folder named by
// BRAKKON_TEST_OUTPUT, created if needed, or GoogleTest's temporary folder when the variable is
// unset or empty.
std::string OutputDir() {
  if (const char* dir = std::getenv("BRAKKON_TEST_OUTPUT"); dir && *dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }
  return ::testing::TempDir();
}

// Joins four bytes, lowest first, as WAV headers store them: 44 AC 00 00 in hex gives 44100. Each
// byte goes through unsigned char because a plain char may be signed, and a value from 0x80 up
// would then fill the higher bits with ones. The caller must make sure that at + 3 is inside the
// buffer.
uint32_t Read32(const std::vector<char>& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

class Capture : public test::LoopbackTest {};

TEST_F(Capture, ExplosionMixIsCapturedToANonSilentWav) {
  SoundLibrary sounds;
  std::string error;
  std::ifstream file(std::string(BRAKKON_SOURCE_ASSETS) + "/Audio/explosion.json");
  ASSERT_TRUE(file) << "explosion.json missing";
  const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(sounds.AddRecipe("explosion", json, "explosion.json", error)) << error;
  ASSERT_TRUE(sounds.AddRecipe("glass", R"({"duration": 0.5, "layers": [
      {"type": "partials", "partials": [{"frequency": 3000, "decay": 0.3}]}]})",
                               "inline", error));

  AudioSource weapons(*device), impacts(*device);
  weapons.PlayOneShot(sounds.Find("explosion"), 1.0f);
  // The explosion plays alone for 0.3 s before the glass joins it, so the capture holds two
  // overlapping sounds, 2.5 s in all.
  Render(0.3f);
  impacts.SetPitch(1.1f);
  impacts.PlayOneShot(sounds.Find("glass"), 0.6f);
  Render(2.2f);
  EXPECT_FALSE(weapons.IsPlaying());

  const float rms = test::Rms(mix, 0, FramesOf(1.0f));
  EXPECT_GT(rms, 0.05f) << "the captured mix is (nearly) silent";
  float peak = 0;
  for (float s : mix)
    peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.3f);
  // A sample above 1 would not fit the full-scale range of the file's 16-bit samples.
  EXPECT_LE(peak, 1.0f);

  const std::string path = OutputDir() + "/explosion_capture.wav";
  ASSERT_TRUE(WriteWavFile(path, mix.data(), Frames(), 2, kRate, error)) << error;
  std::ifstream wav(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(wav)),
                                std::istreambuf_iterator<char>());
  // A 44-byte header, then two channels of two bytes for each frame. This check is fatal because
  // the reads below go as far as byte 43.
  ASSERT_EQ(bytes.size(), 44 + Frames() * 4);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(std::string(bytes.data() + 8, 4), "WAVE");
  // In this header layout the sample rate is at byte 24 and the size of the sample data at byte
  // 40.
  EXPECT_EQ(Read32(bytes, 24), static_cast<uint32_t>(kRate));
  EXPECT_EQ(Read32(bytes, 40), Frames() * 4);
  std::printf("wrote %s (%.2f s, rms %.3f, peak %.3f)\n", path.c_str(),
              static_cast<double>(Frames()) / kRate, static_cast<double>(rms),
              static_cast<double>(peak));
}

TEST(WavFile, EveryGameSoundExportsAsWav) {
  SoundLibrary sounds;
  std::vector<std::string> errors;
  sounds.LoadFolder(std::string(BRAKKON_SOURCE_ASSETS) + "/Audio", errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::string folder = OutputDir() + "/sounds";
  std::filesystem::create_directories(folder);
  for (const std::string& name : sounds.Names()) {
    const AudioClipHandle clip = sounds.Find(name);
    std::string error;
    EXPECT_TRUE(WriteWavFile(folder + "/" + name + ".wav", clip->Samples().data(),
                             clip->SampleCount(), 1, clip->SampleRate(), error))
        << error;
  }
  // Without a minimum, an empty folder would pass, as the loop above would have nothing to check.
  EXPECT_GE(sounds.Size(), 40u);
}

TEST(WavFile, RefusesBadFormatsAndUnwritablePaths) {
  std::string error;
  const float samples[4] = {0, 0.5f, -0.5f, 1};
  // Zero channels is the only fault here; the next call has a valid format, two frames of two
  // channels from the four samples, so only its path can make it fail.
  EXPECT_FALSE(WriteWavFile(::testing::TempDir() + "/x.wav", samples, 2, 0, 44100, error));
  EXPECT_NE(error.find("bad format"), std::string::npos);
  EXPECT_FALSE(WriteWavFile("/nonexistent/dir/x.wav", samples, 2, 2, 44100, error));
  EXPECT_NE(error.find("/nonexistent/dir/x.wav"), std::string::npos);
}

}  // namespace
}  // namespace engine
